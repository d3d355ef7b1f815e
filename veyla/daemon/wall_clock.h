// The daemon's one reading of the wall clock, in whole seconds.
//
// time() reads the kernel's coarse clock, which can still show the previous
// second for a moment after an absolute CLOCK_REALTIME timer has fired; an
// alarm checked then would look one second early and be skipped.
#pragma once

#include <cstdint>
#include <ctime>

namespace veyla {

inline int64_t wall_clock_seconds() {
    struct timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec);
}

}  // namespace veyla
