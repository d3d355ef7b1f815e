// Turning a name and a mode into a handle: the standard streams by "0", "1"
// and "2", archive members in bundled mode, disk files otherwise.
#pragma once

#include <memory>
#include <string_view>

#include "vesk/host/handles/io_handle.h"

namespace vesk {

class VM;

// Every call makes a new handle object. Errors as open_real_file's.
std::shared_ptr<IOHandle> open_handle(VM& vm, std::string_view name, std::string_view mode);

}  // namespace vesk
