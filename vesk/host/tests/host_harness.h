// The core's test harness with the host runtime installed: every VM that
// run_vesk makes has the host's words, and HostVM is a VM that has them too.
#pragma once

#include "vesk/core/tests/vm_harness.h"
#include "vesk/host/host.h"

namespace vesk::testing {

inline const bool host_words_in_run_vesk = (prepare_vm = &register_host_words, true);

struct HostVM : VM {
    HostVM() { register_host_words(*this); }
};

}  // namespace vesk::testing
