// Monotonic milliseconds, for deadlines, timers and debounces: unlike the
// wall clock it never jumps when the user sets the time.
#ifndef BASE_CLOCK_H
#define BASE_CLOCK_H

#include <cstdint>
#include <ctime>

namespace base {

inline std::int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace base

#endif
