// Output and stream words: `.`, `.s` and `emit` print straight to the C
// stdout; `fopen`, `read`, `readn`, `readl`, `write`, `close` and `fdnum`
// work on handles. A failed print raises the error a handle's write raises,
// except that a standard output whose reader has gone ends the program
// quietly, as it would any program that has not ignored SIGPIPE.
#include <cstdio>
#include <string>

#include "vesk/core/error.h"
#include "vesk/host/handles/bytes.h"
#include "vesk/host/handles/open_handle.h"
#include "vesk/host/handles/stdout_handle.h"
#include "vesk/core/value.h"
#include "vesk/core/vm.h"
#include "vesk/host/event/event_loop.h"
#include "vesk/host/host.h"
#include "vesk/host/host_words.h"

namespace vesk {

namespace {

void print_flushed(std::string_view text) { write_flushed(stdout, text, ReaderGone::end_quietly); }

// The handle of a popped Value, or the word's "on null handle" error.
IOHandle& handle_arg(const Value& v, const char* word) {
    const HandlePtr& h = expect_handle(v, word);
    if (!h) throw VeskError(std::string(word) + " on null handle");
    return *h;
}

}  // namespace

void w_print(VM& vm) {
    Value x = vm.pop();
    std::string text = tostr_value(x);
    text += '\n';
    print_flushed(text);
}

void w_print_stack(VM& vm) {
    std::string text = "[";
    for (size_t i = 0; i < vm.stack.size(); ++i) {
        if (i > 0) text += ", ";
        text += repr_value(vm.stack[i]);
    }
    text += "]\n";
    print_flushed(text);
}

void w_emit(VM& vm) {
    Value n = vm.pop();
    const char byte = static_cast<char>(expect_int(n, "emit") & 0xFF);
    print_flushed({&byte, 1});
}

void w_fopen(VM& vm) {
    Value mode_v = vm.pop();
    std::string mode = expect_string(mode_v, "fopen");
    Value name_v = vm.pop();
    std::string name;
    if (name_v.kind() == Value::String) {
        name = std::move(get<std::string>(name_v));
    } else if (name_v.kind() == Value::Int) {
        name = std::to_string(get<int64_t>(name_v));
    } else {
        throw VeskError("fopen expects filename string or fd integer");
    }
    vm.push(HandlePtr(open_handle(vm, name, mode)));
}

void w_read(VM& vm) {
    Value h_v = vm.pop();
    IOHandle& h = handle_arg(h_v, "read");
    if (h.is_server()) {
        vm.push(HandlePtr(h.accept()));
        return;
    }
    vm.push(bytes_to_qform(h.read()));
}

void w_readn(VM& vm) {
    Value n_v = vm.pop();
    int64_t n = expect_int(n_v, "readn");
    Value h_v = vm.pop();
    IOHandle& h = handle_arg(h_v, "readn");
    if (n < 0) throw VeskError("readn negative byte count");
    vm.push(bytes_to_qform(h.readn(static_cast<size_t>(n))));
}

void w_readl(VM& vm) {
    Value h_v = vm.pop();
    IOHandle& h = handle_arg(h_v, "readl");
    std::optional<std::string> line = h.readl();
    if (line) {
        vm.push(std::move(*line));
        vm.push(int64_t{1});
    } else {
        vm.push(std::string());
        vm.push(int64_t{0});
    }
}

void w_write(VM& vm) {
    Value data = vm.pop();
    Value h_v = vm.pop();
    IOHandle& h = handle_arg(h_v, "write");
    size_t written;
    if (data.kind() == Value::String) {
        const std::string& s = get<std::string>(data);
        written = h.write(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    } else if (data.kind() == Value::Qform) {
        std::vector<uint8_t> bytes = bytes_from_qform(get<QForm>(data), "write");
        written = h.write(bytes.data(), bytes.size());
    } else {
        throw VeskError("write expects string or Q-form of byte values");
    }
    vm.push(static_cast<int64_t>(written));
}

void w_close(VM& vm) {
    Value x = vm.pop();
    if (x.kind() == Value::Handle) {
        if (const HandlePtr& h = get<HandlePtr>(x)) {
            // Its descriptor number is free for reuse once closed: the watches
            // on it go first, so none lands on whatever gets the number next.
            if (EventLoop* loop = host(vm).event_loop_ptr.get(); loop && !h->is_closed()) {
                loop->forget_fd(h->fileno());
            }
            h->close();
        }
    }
}

void w_fdnum(VM& vm) {
    Value h_v = vm.pop();
    IOHandle& h = handle_arg(h_v, "fdnum");
    vm.push(static_cast<int64_t>(h.fileno()));
}

}  // namespace vesk
