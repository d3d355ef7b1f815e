// Reading "up to n bytes" without trusting n: the count comes from a Vesk
// program and may be far larger than what the source holds, so the buffer
// grows with what actually arrives instead of being sized to n up front.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

inline constexpr size_t kReadChunk = 8192;

// read_some(dst, want) fills at most want bytes at dst and returns how many
// it delivered; fewer than want means the source has ended (or failed). The
// chunk doubles with the bytes read so far, keeping large reads linear.
template <class ReadSome>
std::vector<uint8_t> read_up_to(size_t n, ReadSome&& read_some) {
    std::vector<uint8_t> out;
    size_t total = 0;
    while (total < n) {
        size_t want = std::min(n - total, std::max(kReadChunk, total));
        out.resize(total + want);
        size_t got = read_some(out.data() + total, want);
        total += got;
        if (got < want) break;
    }
    out.resize(total);
    return out;
}

}  // namespace vesk
