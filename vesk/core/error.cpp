// The printed form of the language error.
#include "vesk/core/error.h"

namespace vesk {

std::string format_error(const VeskError& e) {
    std::string out = e.message;
    if (e.trace.empty()) return out;
    out += "\nCall stack:";
    for (auto it = e.trace.rbegin(); it != e.trace.rend(); ++it) {
        out += "\n  in ";
        out += *it;
    }
    return out;
}

}  // namespace vesk
