// The printed form of the language error.
#include "vesk/core/error.h"

#include "vesk/core/interned_names.h"

namespace vesk {

std::vector<std::string> VeskError::call_stack() const {
    // A trace already made takes precedence over the recorded frames. With neither, the empty
    // trace is returned.
    if (!trace.empty() || frame_ids.empty()) return trace;
    std::vector<std::string> names;
    names.reserve(frame_ids.size());
    // frame_ids runs innermost first, so walking it backwards gives outermost first, the order
    // trace keeps.
    for (auto it = frame_ids.rbegin(); it != frame_ids.rend(); ++it) {
        std::string name = (*it & kTextBit) ? frame_texts[*it & ~kTextBit] : name_of_id(*it);
        // Frames whose name comes out as empty text are dropped from the stack.
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

void VeskError::close_trace() {
    if (trace.empty() && !frame_ids.empty()) trace = call_stack();
    frame_ids.clear();
    frame_texts.clear();
}

std::string format_error(const VeskError& e) {
    std::string out = e.message;
    const std::vector<std::string> trace = e.call_stack();
    if (trace.empty()) return out;
    out += "\nCall stack:";
    // The trace is outermost first, so reverse iteration prints the innermost frame first.
    for (auto it = trace.rbegin(); it != trace.rend(); ++it) {
        out += "\n  in ";
        out += *it;
    }
    return out;
}

}  // namespace vesk
