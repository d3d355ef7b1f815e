// Bit-stream builder for hand-made DEFLATE test inputs: header fields and
// extra bits least significant bit first, Huffman codes most significant
// bit first.
#pragma once

#include <cstdint>
#include <vector>

namespace vesk::test {

class BitStream {
 public:
  BitStream& bits(uint32_t value, int n) {
    for (int k = 0; k < n; ++k) put((value >> k) & 1u);
    return *this;
  }
  BitStream& code(uint32_t value, int n) {
    for (int k = n - 1; k >= 0; --k) put((value >> k) & 1u);
    return *this;
  }
  std::vector<uint8_t> bytes() const { return out_; }

 private:
  void put(uint32_t bit) {
    if (cnt_ % 8 == 0) out_.push_back(0);
    out_.back() = uint8_t(out_.back() | bit << (cnt_ % 8));
    ++cnt_;
  }
  std::vector<uint8_t> out_;
  int cnt_ = 0;
};

}  // namespace vesk::test
