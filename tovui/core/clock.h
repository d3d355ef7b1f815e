// Monotonic milliseconds for timers, toasts and debounces.
#ifndef TOVUI_CORE_CLOCK_H
#define TOVUI_CORE_CLOCK_H

#include <cstdint>
#include <ctime>

namespace tovui {

inline int64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace tovui

#endif
