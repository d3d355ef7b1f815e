// The fixed-Huffman encoder: exact output for the small cases whose bytes
// are pinned, the refusal of oversized input, and round trips through
// inflate over inputs that exercise the window and the chain limit.
#include "vesk/archive/deflate.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "vesk/archive/inflate.h"
#include "vesk/archive/tests/test_bits.h"

namespace vesk {
namespace {

using Bytes = std::vector<uint8_t>;
using test::BitStream;

TEST(DeflateFixed, PinnedOutputs) {
  EXPECT_EQ(deflate_fixed(nullptr, 0), (Bytes{0x03, 0x00}));
  const uint8_t a = 0x41;
  EXPECT_EQ(deflate_fixed(&a, 1), (Bytes{0x73, 0x04, 0x00}));

  // 300 x 'a': a literal, then length 258 and length 41, both at distance 1
  // (symbol 285; symbol 273 = base 35 with 3 extra bits holding 6).
  Bytes in(300, 0x61);
  Bytes want = BitStream()
                   .bits(1, 1).bits(1, 2)
                   .code(0x30 + 0x61, 8)
                   .code(0xC0 + 5, 8).code(0, 5)
                   .code(273 - 256, 7).bits(6, 3).code(0, 5)
                   .code(0, 7)
                   .bytes();
  EXPECT_EQ(deflate_fixed(in.data(), in.size()), want);

  // Lengths and distances at the edges of their code ranges.
  Bytes pattern = {'a', 'b', 'c', 'd'};
  Bytes abcd;
  for (int k = 0; k < 3; ++k) abcd.insert(abcd.end(), pattern.begin(), pattern.end());
  Bytes want_abcd = BitStream()
                        .bits(1, 1).bits(1, 2)
                        .code(0x30 + 'a', 8).code(0x30 + 'b', 8).code(0x30 + 'c', 8).code(0x30 + 'd', 8)
                        .code(262 - 256, 7)      // length 8
                        .code(3, 5)              // distance 4
                        .code(0, 7)
                        .bytes();
  EXPECT_EQ(deflate_fixed(abcd.data(), abcd.size()), want_abcd);
}

TEST(DeflateFixed, RefusesInputOf2GiB) {
  const uint8_t byte = 0;
  try {
    // Refused before any byte is read.
    deflate_fixed(&byte, size_t(1) << 31);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "deflate: input of 2 GiB or more cannot be encoded");
  }
}

TEST(DeflateFixed, RoundTrips) {
  std::mt19937 rng(42);
  std::vector<Bytes> inputs;
  inputs.push_back(Bytes(1, 0));
  inputs.push_back(Bytes(2, 7));
  inputs.push_back(Bytes(3, 7));
  inputs.push_back(Bytes(100000, 0));
  Bytes random(70000);
  for (auto& b : random) b = uint8_t(rng());
  inputs.push_back(random);
  // Repeats farther apart than the window, and many equal hashes.
  Bytes far = random;
  far.resize(40000);
  far.insert(far.end(), random.begin(), random.begin() + 40000);
  inputs.push_back(far);
  Bytes words;
  const char* vocab[] = {"define ", "word ", "loop ", "[ ", "] ", "dup ", "swap ", "\n"};
  for (int k = 0; k < 50000; ++k) {
    const char* w = vocab[rng() % 8];
    words.insert(words.end(), w, w + std::char_traits<char>::length(w));
  }
  inputs.push_back(words);
  Bytes all_bytes;
  for (int k = 0; k < 256 * 4; ++k) all_bytes.push_back(uint8_t(k * 37));
  inputs.push_back(all_bytes);

  for (const Bytes& in : inputs) {
    Bytes packed = deflate_fixed(in.data(), in.size());
    ASSERT_EQ(packed[0] & 7, 3);  // one final fixed block
    EXPECT_EQ(inflate(packed.data(), packed.size()), in) << in.size();
  }
}

}  // namespace
}  // namespace vesk
