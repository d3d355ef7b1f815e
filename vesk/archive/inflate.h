// Raw DEFLATE decoder (RFC 1951): no zlib or gzip wrapper. Used by the ZIP
// reader for method-8 members. Errors are std::runtime_error "inflate: ...".
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace vesk {

// Decodes one raw DEFLATE stream starting at data. When the stream would
// produce more than max_out bytes, decoding stops there and exactly the first
// max_out bytes are returned; callers that know the expected size pass it
// plus one and so see an oversized member without expanding it further.
std::vector<uint8_t> inflate(const uint8_t* data, size_t size,
                             size_t max_out = std::numeric_limits<size_t>::max());

// Decoder internals, exposed for the unit tests.

struct InflateState {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;       // next unread byte
  uint32_t bitbuf = 0;  // fetched, unused bits; the next one in bit 0
  int bitcnt = 0;
};

// Canonical decoding table. count and symbol are the canonical description;
// fast maps the next kFastBits input bits straight to (length << 9 | symbol)
// for codes of at most kFastBits bits (0: not resolved there). It only speeds
// up the lookup: every result equals that of the bit-by-bit walk.
struct HuffmanTable {
  static constexpr int kFastBits = 10;
  static constexpr unsigned kFastMask = (1u << kFastBits) - 1;
  // An entry of fast packs a code's length above its symbol, in one 16-bit
  // word so the table stays small: symbols go up to 287 (nine bits) and a
  // length up to kFastBits fits the seven above. 0: no short code starts
  // with these bits.
  static constexpr int kSymbolBits = 9;
  static constexpr uint16_t kSymbolMask = (1u << kSymbolBits) - 1;
  static uint16_t fast_entry(int len, unsigned symbol) { return uint16_t(len << kSymbolBits | symbol); }
  static int entry_length(uint16_t e) { return e >> kSymbolBits; }
  static int entry_symbol(uint16_t e) { return e & kSymbolMask; }
  uint16_t count[16] = {};
  std::vector<uint16_t> symbol;
  std::vector<uint16_t> fast;
};

// Builds a table from one code length per symbol; throws on lengths above 15
// or an over-subscribed code. Incomplete codes are accepted.
HuffmanTable build_huffman_table(const uint8_t* lengths, size_t n);

// Decodes the symbols of one compressed block into out (which holds all the
// output of this stream so far, the history for matches). Returns true when
// it stopped because out reached max_out bytes.
bool inflate_codes(InflateState& s, const HuffmanTable& litlen,
                   const HuffmanTable& dist, std::vector<uint8_t>& out,
                   size_t max_out = std::numeric_limits<size_t>::max());

}  // namespace vesk
