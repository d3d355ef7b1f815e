// The TCP words: nopen connects (or listens, for the host "0.0.0.0") and
// nbind listens. Reading, writing and closing go through the stream words.
#include <string>

#include "vesk/host/net/tcp.h"
#include "vesk/core/value.h"
#include "vesk/core/vm.h"
#include "vesk/host/host_words.h"

namespace vesk {

void w_nopen(VM& vm) {
    const uint16_t port = port_arg(vm.pop());
    Value h = vm.pop();
    const std::string& host = expect_string(h, "nopen");
    vm.push(host == "0.0.0.0" ? tcp_listen(host, port) : tcp_connect(host, port));
}

void w_nbind(VM& vm) {
    const uint16_t port = port_arg(vm.pop());
    Value h = vm.pop();
    const std::string& host = expect_string(h, "nbind");
    vm.push(tcp_listen(host, port));
}

}  // namespace vesk
