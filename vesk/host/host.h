// The host runtime joined to a VM: its words, registered through one call,
// and the state it keeps per VM behind the VM's extension point.
#pragma once

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "vesk/archive/vfs.h"
#include "vesk/core/error.h"
#include "vesk/core/vm.h"

namespace vesk {

class EventLoop;
class IOHandle;

struct HostState : VMExtension {
    HostState();
    // Closes the callback handles, then the event loop.
    ~HostState() override;

    // A C callback parks its error here until the foreign call returns; the
    // first error of a call is the one reported.
    void set_pending_error(VeskError e);
    std::optional<VeskError> take_pending_error();
    void track_closable(const std::shared_ptr<IOHandle>& h) { closables.push_back(h); }
    // The event loop, created on first use.
    EventLoop& event_loop();

    // The bundled archive's files (inactive in normal mode).
    Vfs vfs;
    std::vector<std::string> script_args;
    // The directory of each module file running, innermost last ("vfs:" and
    // a member directory for the archive), and the keys of the modules run.
    std::vector<std::string> module_dirs;
    std::unordered_set<std::string> loaded_modules;
    std::mt19937_64 rng;
    std::optional<VeskError> pending_error;
    std::vector<std::weak_ptr<IOHandle>> closables;
    std::unique_ptr<EventLoop> event_loop_ptr;
};

// Gives vm the host runtime: its state and its words. Call before
// VM::load_stdlib.
void register_host_words(VM& vm);

// The host state of a VM that register_host_words prepared.
HostState& host(VM& vm);
const HostState& host(const VM& vm);

}  // namespace vesk
