// The language error: every failure a Vesk program can see or catch with
// `try`. The run loop records the call stack of an error passing through
// it; everything else raises errors with an empty trace.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk {

class VeskError : public std::runtime_error {
public:
    explicit VeskError(std::string message, std::vector<std::string> trace = {})
        : std::runtime_error(message), message(std::move(message)), trace(std::move(trace)) {}

    std::string message;
    std::vector<std::string> trace;  // frame names, outermost first

    // While the error is inside a run loop, its call stack is kept as the
    // interned names of the frames it left, innermost first, each nested
    // run adding its own: an error that `try` catches costs the frames
    // inside the `try`, not the whole stack. Names without an id are kept
    // as text, in frame_texts, under kTextBit | their index.
    static constexpr uint32_t kTextBit = uint32_t{1} << 31;
    std::vector<uint32_t> frame_ids;
    std::vector<std::string> frame_texts;
    void add_frame_text(std::string text) {
        frame_ids.push_back(kTextBit | static_cast<uint32_t>(frame_texts.size()));
        frame_texts.push_back(std::move(text));
    }
    // The call stack as trace shows it, made from the recorded frames if
    // trace is not made yet.
    std::vector<std::string> call_stack() const;
    // Makes trace from the recorded frames, once the error leaves the
    // outermost run.
    void close_trace();
};

// The message and, when there is a trace, the call stack innermost first.
// Whoever prints it adds "Error: ".
std::string format_error(const VeskError& e);

}  // namespace vesk
