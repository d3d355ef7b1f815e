// The event words: queue tasks, timers, descriptor watches and background
// jobs on the VM's event loop, and drive the loop.
#include <string>

#include "vesk/core/error.h"
#include "vesk/host/event/event_loop.h"
#include "vesk/host/handles/io_handle.h"
#include "vesk/core/vm.h"
#include "vesk/host/host.h"
#include "vesk/host/host_words.h"

namespace vesk {

namespace {

// The callables the loop can run later.
Value event_op_arg(Value v, const char* word) {
    // Q-forms, strings and symbols pass through unchanged as the operation the loop will run; any
    // other kind raises an error naming the calling word.
    switch (v.kind()) {
        case Value::Qform:
        case Value::String:
        case Value::Sym: return v;
        default: throw VeskError(std::string(word) + " expects Q-form, string, or symbol operation");
    }
}

void push_int(VM& vm, int64_t n) { vm.push(Value(n)); }

// For a handle, its descriptor is used and a negative one is refused; a null handle falls through
// to the generic error. An integer keeps only its low 32 bits, so 2^32+5 becomes 5 and -1 stays
// -1.
int evfd_descriptor(const Value& v) {
    if (v.kind() == Value::Handle) {
        const HandlePtr& h = get<HandlePtr>(v);
        if (h) {
            int fd = h->fileno();
            if (fd < 0) throw VeskError("evfd handle does not have a valid OS file descriptor");
            return fd;
        }
    } else if (v.kind() == Value::Int) {
        return static_cast<int>(static_cast<uint32_t>(get<int64_t>(v)));
    }
    throw VeskError("evfd expects integer fd or handle");
}

int evfd_mode(const std::string& mode) {
    if (mode.empty()) throw VeskError("evfd mode cannot be empty");
    int bits = 0;
    for (unsigned char c : mode) {
        // Clearing bit 0x20 folds lowercase ASCII onto uppercase, so 'r'/'R' and 'w'/'W' match
        // alike; "rw" gives read|write and a repeated letter just sets its bit again.
        switch (c & ~0x20) {
            case 'R': bits |= EventLoop::kWatchRead; break;
            case 'W': bits |= EventLoop::kWatchWrite; break;
            default: throw VeskError("evfd mode must contain only 'r' and/or 'w': " + mode);
        }
    }
    return bits;
}

}  // namespace

void w_evpost(VM& vm) {
    Value op = event_op_arg(vm.pop(), "evpost");
    // The id the loop assigns is pushed so evdel can cancel the task later.
    push_int(vm, static_cast<int64_t>(host(vm).event_loop().post(std::move(op))));
}

// Stack order is milliseconds, repeat flag, then operation on top; any truthy value makes the
// timer repeat.
void w_evtmr(VM& vm) {
    Value op = event_op_arg(vm.pop(), "evtmr");
    bool repeat = is_truthy(vm.pop());
    int64_t ms = expect_int(vm.pop(), "evtmr");
    push_int(vm, static_cast<int64_t>(host(vm).event_loop().add_timer(ms, repeat, std::move(op))));
}

void w_evfd(VM& vm) {
    Value op = event_op_arg(vm.pop(), "evfd");
    Value mode_value = vm.pop();
    const std::string& mode = expect_string(mode_value, "evfd");
    Value target = vm.pop();
    int fd = evfd_descriptor(target);
    EventLoop& loop = host(vm).event_loop();
    // The descriptor and the mode are both checked before watch_fd, so a bad argument registers
    // nothing.
    int bits = evfd_mode(mode);
    // The watch holds a handle, so its descriptor stays the one watched.
    HandlePtr handle = target.kind() == Value::Handle ? get<HandlePtr>(target) : nullptr;
    push_int(vm, static_cast<int64_t>(loop.watch_fd(fd, bits, std::move(op), std::move(handle))));
}

// Stack order is task, argument, then callback on top; both callables are checked, while the
// argument may be any value.
void w_evbg(VM& vm) {
    Value callback = event_op_arg(vm.pop(), "evbg");
    Value arg = vm.pop();
    Value task = event_op_arg(vm.pop(), "evbg");
    EventLoop& loop = host(vm).event_loop();
    push_int(vm, static_cast<int64_t>(loop.spawn_bg(vm, task, arg, callback)));
}

void w_evdel(VM& vm) {
    int64_t id = expect_int(vm.pop(), "evdel");
    // A negative id is converted to uint64_t before the lookup; the word pushes 1 when cancel
    // reports success and 0 otherwise.
    push_int(vm, host(vm).event_loop().cancel(static_cast<uint64_t>(id)) ? 1 : 0);
}

void w_evstep(VM& vm) {
    int64_t t = expect_int(vm.pop(), "evstep");
    // The popped integer is handed straight to step, and step's return value is pushed as the
    // result.
    push_int(vm, host(vm).event_loop().step(vm, t));
}

void w_evrun(VM& vm) { host(vm).event_loop().run(vm); }

void w_evstop(VM& vm) { host(vm).event_loop().stop(); }

void w_evwfd(VM& vm) { push_int(vm, host(vm).event_loop().wait_fd()); }

void w_evcnt(VM& vm) { push_int(vm, static_cast<int64_t>(host(vm).event_loop().pending_count())); }

void w_evdue(VM& vm) { push_int(vm, host(vm).event_loop().next_due_ms()); }

}  // namespace vesk
