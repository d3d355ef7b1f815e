/*
 * Prefixes absolute system paths with a process-wide root string, empty unless tests replace it.
 */
#include "veyla/daemon/system_root.h"

namespace veyla {
namespace {

std::string& root() {
    static std::string value;
    return value;
}

}  // namespace

std::string system_path(const std::string& absolute) { return root() + absolute; }

void set_system_root_for_tests(const std::string& r) { root() = r; }

}  // namespace veyla
