// The reduction of 64-bit random draws to a uniform integer in [0, n) used by
// the word rand. Multiply-and-reject keeps it free of modulo bias and makes
// the sequence a given generator yields part of the language's behaviour.
#pragma once

#include <cstdint>

namespace vesk {

// n must be above 0; g yields 64-bit unsigned draws.
template <class Generator>
uint64_t draw_below(Generator& g, uint64_t n) {
    using u128 = unsigned __int128;
    u128 p = static_cast<u128>(static_cast<uint64_t>(g())) * n;
    auto low = static_cast<uint64_t>(p);
    if (low < n) {
        const uint64_t threshold = (0 - n) % n;  // (2^64 - n) mod n
        while (low < threshold) {
            p = static_cast<u128>(static_cast<uint64_t>(g())) * n;
            low = static_cast<uint64_t>(p);
        }
    }
    return static_cast<uint64_t>(p >> 64);
}

}  // namespace vesk
