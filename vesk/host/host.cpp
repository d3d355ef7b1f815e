// The host runtime's words and per-VM state.
#include "vesk/host/host.h"

#include <iterator>

#include "vesk/core/vm.h"
#include "vesk/host/event/event_loop.h"
#include "vesk/host/handles/io_handle.h"
#include "vesk/host/host_words.h"

namespace vesk {

namespace {

struct HostEntry {
    const char* name;
    BuiltinFn fn;
};

// register_host_words installs each name with its builtin in this order.
constexpr HostEntry kHostWords[] = {
    {".", w_print},
    {".s", w_print_stack},
    {"emit", w_emit},
    {"fopen", w_fopen},
    {"read", w_read},
    {"readn", w_readn},
    {"readl", w_readl},
    {"write", w_write},
    {"close", w_close},
    {"nopen", w_nopen},
    {"nbind", w_nbind},
    {"delf", w_delf},
    {"maked", w_maked},
    {"listd", w_listd},
    {"deld", w_deld},
    {"fstat", w_fstat},
    {"cwd", w_cwd},
    {"chdir", w_chdir},
    {"rand", w_rand},
    {"time", w_time},
    {"clock", w_clock},
    {"sleep", w_sleep},
    {"getenv", w_getenv},
    {"use", w_use},
    {"hsargs", w_hsargs},
    {"hsexit", w_hsexit},
    {"hseval", w_hseval},
    {"hscap", w_hscap},
    {"dlopen", w_dlopen},
    {"dlsym", w_dlsym},
    {"dlcall", w_dlcall},
    {"dlcb", w_dlcb},
    {"cbuf", w_cbuf},
    {"cread", w_cread},
    {"cwrite", w_cwrite},
    {"cstr", w_cstr},
    {"caddr", w_caddr},
    {"cpeek", w_cpeek},
    {"cpoke", w_cpoke},
    {"fdnum", w_fdnum},
    {"evpost", w_evpost},
    {"evtmr", w_evtmr},
    {"evfd", w_evfd},
    {"evbg", w_evbg},
    {"evdel", w_evdel},
    {"evstep", w_evstep},
    {"evrun", w_evrun},
    {"evstop", w_evstop},
    {"evwfd", w_evwfd},
    {"evcnt", w_evcnt},
    {"evdue", w_evdue},
};

// The entry count is fixed here, so adding or removing a word without updating it fails the build.
static_assert(std::size(kHostWords) == 51);

uint32_t draw_seed() {
    // Each HostState seeds its generator once, at construction, from this source.
    std::random_device device("default");
    return static_cast<uint32_t>(device());
}

}  // namespace

HostState::HostState() : rng(draw_seed()) {}

HostState::~HostState() {
    // Callback handles first: their closures point into the VM.
    for (auto& weak : closables) {
        if (auto handle = weak.lock()) handle->close();
    }
    // Resetting here in the body destroys the loop before any member, such as vfs, is destroyed.
    event_loop_ptr.reset();
}

void HostState::set_pending_error(VeskError e) {
    // While an error is parked, later ones are dropped, so the first error of a call is kept.
    if (!pending_error) pending_error = std::move(e);
}

std::optional<VeskError> HostState::take_pending_error() {
    // Moving out still leaves the optional engaged, so reset is needed for the next take to return
    // nullopt.
    std::optional<VeskError> e = std::move(pending_error);
    pending_error.reset();
    return e;
}

EventLoop& HostState::event_loop() {
    // A VM that never uses an event word never builds a loop.
    if (!event_loop_ptr) event_loop_ptr = std::make_unique<EventLoop>();
    return *event_loop_ptr;
}

HostState& host(VM& vm) {
    if (!vm.extension) throw VeskError("the host runtime is not installed in this VM");
    // The cast relies on the extension having been created as a HostState by register_host_words.
    return static_cast<HostState&>(*vm.extension);
}

const HostState& host(const VM& vm) { return host(const_cast<VM&>(vm)); }

void register_host_words(VM& vm) {
    // An existing extension is kept, so calling this again re-registers the words without
    // resetting the host state.
    if (!vm.extension) vm.extension = std::make_unique<HostState>();
    for (const auto& w : kHostWords) vm.register_builtin(w.name, w.fn);
}

}  // namespace vesk
