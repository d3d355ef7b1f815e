// Fixed-Huffman DEFLATE encoder. Chains run from the newest position to older
// ones and only a strictly longer candidate replaces the best, so among equal
// lengths the nearest match wins; with at most 64 candidates per position and
// no lazy matching, the output is a pure function of the input.
#include "vesk/archive/deflate.h"

#include <stdexcept>

#include "vesk/archive/deflate_tables.h"

namespace vesk {
namespace {

using namespace deflate_tables;

constexpr int kHashSize = 32768;
constexpr int32_t kWindow = 32768;
constexpr int kMaxChain = 64;
constexpr int kMaxMatch = 258;

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

  // Extra bits and header fields: least significant bit first.
  void bits(uint32_t value, int n) {
    buf_ |= uint64_t(value) << cnt_;
    cnt_ += n;
    while (cnt_ >= 8) {
      out_.push_back(uint8_t(buf_));
      buf_ >>= 8;
      cnt_ -= 8;
    }
  }
  // Huffman codes: most significant bit first.
  void code(uint32_t code, int n) {
    uint32_t rev = 0;
    for (int k = 0; k < n; ++k) rev |= ((code >> k) & 1u) << (n - 1 - k);
    bits(rev, n);
  }
  void flush() {
    if (cnt_ > 0) out_.push_back(uint8_t(buf_));
    buf_ = 0;
    cnt_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t buf_ = 0;
  int cnt_ = 0;
};

void put_literal(BitWriter& w, uint8_t b) {
  if (b < 144)
    w.code(0x30u + b, 8);
  else
    w.code(0x190u + (b - 144u), 9);
}

void put_length_symbol(BitWriter& w, int sym) {
  if (sym < 280)
    w.code(uint32_t(sym - 256), 7);
  else
    w.code(uint32_t(0xC0 + (sym - 280)), 8);
}

void put_match(BitWriter& w, int len, int dist) {
  if (len == kMaxMatch) {
    put_length_symbol(w, 285);
  } else {
    int k = 27;
    while (kLengthBase[k] > len) --k;
    put_length_symbol(w, 257 + k);
    w.bits(uint32_t(len - kLengthBase[k]), kLengthExtra[k]);
  }
  int d = 29;
  while (kDistBase[d] > dist) --d;
  w.code(uint32_t(d), 5);
  w.bits(uint32_t(dist - kDistBase[d]), kDistExtra[d]);
}

uint32_t hash3(const uint8_t* p) {
  uint32_t v = (uint32_t(p[0]) << 10) ^ (uint32_t(p[1]) << 5) ^ uint32_t(p[2]);
  return (v * 0x9E3779B1u) >> 17;
}

}  // namespace

std::vector<uint8_t> deflate_fixed(const uint8_t* data, size_t size) {
  if (size > kDeflateMaxInput)
    throw std::runtime_error("deflate: input of 2 GiB or more cannot be encoded");
  std::vector<uint8_t> out;
  if (size == 0) return {0x03, 0x00};
  out.reserve(size / 2 + 16);

  const int32_t n = int32_t(size);
  std::vector<int32_t> head(kHashSize, -1);
  std::vector<int32_t> prev(size, -1);
  auto insert = [&](int32_t p) {
    uint32_t h = hash3(data + p);
    prev[size_t(p)] = head[h];
    head[h] = p;
  };

  BitWriter w(out);
  w.bits(1, 1);  // BFINAL
  w.bits(1, 2);  // BTYPE 01, fixed codes

  int32_t i = 0;
  while (i < n) {
    int best = 0, distance = 0;
    if (n - i >= 3) {
      const int32_t window_start = i >= kWindow ? i - kWindow : 0;
      const int max_len = n - i < kMaxMatch ? int(n - i) : kMaxMatch;
      const uint8_t* cur = data + i;
      int32_t c = head[hash3(cur)];
      for (int tries = 0; c >= window_start && tries < kMaxChain; ++tries) {
        const uint8_t* cand = data + c;
        // The byte at best is checked first: a candidate that differs there
        // cannot be longer than the current match.
        if (cand[best] == cur[best] && cand[0] == cur[0] && cand[1] == cur[1] &&
            cand[2] == cur[2]) {
          int l = 3;
          while (l < max_len && cand[l] == cur[l]) ++l;
          if (l > best) {
            best = l;
            distance = i - c;
            if (l >= max_len) break;
          }
        }
        c = prev[size_t(c)];
      }
    }
    if (best >= 3) {
      put_match(w, best, distance);
      for (int32_t p = i; p < i + best; ++p)
        if (n - p >= 3) insert(p);
      i += best;
    } else {
      put_literal(w, data[i]);
      if (n - i >= 3) insert(i);
      ++i;
    }
  }
  w.code(0, 7);  // end of block
  w.flush();
  return out;
}

}  // namespace vesk
