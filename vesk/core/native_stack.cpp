// Native stack bounds come from the thread's own attributes, read once per
// thread: the main thread, worker threads and threads that call into C
// callbacks all have stacks of different sizes.
#include "vesk/core/native_stack.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vesk {

namespace {

// Room left for a handler, the C library, libffi and the sanitizers' own
// frames after the last nested run loop has been refused; half of a stack
// smaller than twice that.
constexpr size_t kReserve = 512 * 1024;

uintptr_t find_stack_floor() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* addr = nullptr;
    size_t size = 0;
    const int rc = pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
    if (rc != 0) return 0;
    return reinterpret_cast<uintptr_t>(addr) + std::min(kReserve, size / 2);
}

}  // namespace

bool native_stack_exhausted(size_t margin) {
    thread_local const uintptr_t floor = find_stack_floor();
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here < floor + margin;
}

}  // namespace vesk
