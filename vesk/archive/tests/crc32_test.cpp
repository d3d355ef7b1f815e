// CRC-32: known values, and the fast loop against the one-byte table rule.
#include "vesk/archive/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vesk {
namespace {

// Builds the one-byte table from the reflected polynomial, eight shifts per entry, then starts
// from all ones and inverts at the end.
uint32_t reference_crc(const std::vector<uint8_t>& d) {
  uint32_t table[256];
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  uint32_t c = 0xFFFFFFFF;
  for (uint8_t b : d) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return ~c;
}

TEST(Crc32, KnownValues) {
  const std::string check = "123456789";
  EXPECT_EQ(crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  // Empty input leaves the all-ones start, which the final inversion turns into 0.
  EXPECT_EQ(crc32(nullptr, 0), 0u);
  const uint8_t a = 'a';
  EXPECT_EQ(crc32(&a, 1), 0xE8B7BE43u);
}

TEST(Crc32, MatchesByteRuleAtEveryLengthAndSplit) {
  std::mt19937 rng(7);
  std::vector<uint8_t> d(300);
  for (auto& b : d) b = uint8_t(rng());
  for (size_t n = 0; n <= d.size(); ++n) {
    std::vector<uint8_t> part(d.begin(), d.begin() + long(n));
    uint32_t want = reference_crc(part);
    ASSERT_EQ(crc32(part.data(), part.size()), want) << n;
    // Splitting at n/3 (n = 10: 3 then 7 bytes) checks that crc32_update continues from a finished
    // crc32 value.
    size_t cut = n / 3;
    ASSERT_EQ(crc32_update(crc32(part.data(), cut), part.data() + cut, n - cut), want) << n;
  }
}

}  // namespace
}  // namespace vesk
