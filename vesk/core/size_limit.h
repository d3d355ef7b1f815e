// The one bound on memory that a word sizes by a count taken from the
// program's data (a repeat count, a buffer size, a byte count). Past it the
// word raises a language error, which `try` catches, before allocating:
// left to the allocator such a request ends the program, with bad_alloc in a
// plain build and with an abort under AddressSanitizer, which does not throw
// for a request it cannot serve. 1 GiB in one value is far beyond what a
// script builds, yet small enough to be served even under the sanitizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "vesk/core/error.h"

namespace vesk {

inline constexpr size_t kMaxSizedAllocation = size_t{1} << 30;

// Whether count items of unit bytes each stay within the limit.
inline bool within_size_limit(uint64_t count, size_t unit) {
    uint64_t bytes = 0;
    return !__builtin_mul_overflow(count, uint64_t{unit}, &bytes) && bytes <= kMaxSizedAllocation;
}

// Runs allocate(), which makes room for count items of unit bytes each. Past
// the limit it is not run; a failing allocation below the limit is reported
// the same way, as nothing has changed yet.
template <class Allocate>
decltype(auto) sized_allocation(uint64_t count, size_t unit, const char* too_large, Allocate&& allocate) {
    if (!within_size_limit(count, unit)) throw VeskError(too_large);
    try {
        return allocate();
    } catch (const std::bad_alloc&) {
        throw VeskError(too_large);
    }
}

}  // namespace vesk
