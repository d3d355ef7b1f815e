// The language error: every failure a Vesk program can see or catch with
// `try`. The run loop fills the call stack of an error passing through it;
// everything else raises errors with an empty trace.
#pragma once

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
};

// The message and, when there is a trace, the call stack innermost first.
// Whoever prints it adds "Error: ".
std::string format_error(const VeskError& e);

}  // namespace vesk
