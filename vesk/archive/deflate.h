// DEFLATE encoder for the ZIP writer: one fixed-Huffman block, greedy LZ77
// matching over a 32 KiB window. Its output bytes are part of the archive
// format the bundler produces, so the algorithm is fixed in every detail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

// Largest input deflate_fixed accepts: its positions are signed 32-bit.
constexpr size_t kDeflateMaxInput = (size_t(1) << 31) - 1;

// Raw DEFLATE stream of the input (no wrapper). Throws std::runtime_error
// for inputs above kDeflateMaxInput.
std::vector<uint8_t> deflate_fixed(const uint8_t* data, size_t size);

}  // namespace vesk
