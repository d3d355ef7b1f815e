// Raw DEFLATE decoding: the edge cases of the format, exact error texts, the
// output limit, and the table-driven decoder against a plain bit-by-bit one
// on truncated and damaged streams.
#include "vesk/archive/inflate.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "vesk/archive/deflate.h"
#include "vesk/archive/tests/test_bits.h"
#include "testing/fixtures.h"

namespace vesk {
namespace {

using testing_support::error_of;

using Bytes = std::vector<uint8_t>;
using test::BitStream;

// Runs inflate with no output limit and returns error_of's result, which tests compare with exact
// message texts.
std::string inflate_error(const Bytes& in) {
  return error_of([&] { inflate(in.data(), in.size()); });
}

// Two hex digits per byte in base 16; a trailing odd digit is dropped because the loop needs k + 1
// inside the string.
Bytes from_hex(const std::string& hex) {
  Bytes out;
  for (size_t k = 0; k + 1 < hex.size(); k += 2) out.push_back(uint8_t(std::stoi(hex.substr(k, 2), nullptr, 16)));
  return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A zlib level-9 raw stream with one dynamic block.
const std::string kDynamicText =
    std::string("The quick brown fox jumps over the lazy dog. The quick brown fox jumps over the "
                "lazy dog. The quick brown fox jumps over the lazy dog. ") +
    "Pack my box with five dozen liquor jugs! 0123456789Pack my box with five dozen liquor "
    "jugs! 0123456789";
const char* kDynamicHex =
    "b5cbd91140301446e1567e0d18fbd285070d584262bb845852bd5b8319cfe73ba514d88c6a46d49aae051ddd18"
    "ccbceea053681c9ca7ca3e68a97751fe868b8addfca06674a943a253a7e064c582496d8634bffdeec0f383308a"
    "9334cb3f2c2f";

TEST(Inflate, ValidStreams) {
  // Bits are taken from bit 0 of each byte: 0x03 is BFINAL 1 and type 01, then seven zero bits,
  // the fixed end-of-block code; 0x01 is a final stored block whose LEN and NLEN follow at the
  // next byte.
  struct Case {
    const char* what;
    Bytes in;
    Bytes out;
  };
  // In stored then fixed, 0x00 opens a non-final stored block of LEN 1 (NLEN 0xFFFE) holding z,
  // and 0x03 0x00 is the final empty fixed block; bytes after a final block are ignored.
  const Case cases[] = {
      {"fixed block with only end of block", {0x03, 0x00}, {}},
      {"bytes after the final block", {0x03, 0x00, 0xFF, 0x12}, {}},
      {"stored LEN 0", {0x01, 0x00, 0x00, 0xFF, 0xFF}, {}},
      {"stored abc", {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'}, text("abc")},
      {"stored then fixed", {0x00, 0x01, 0x00, 0xFE, 0xFF, 'z', 0x03, 0x00}, text("z")},
      {"fixed literal A", {0x73, 0x04, 0x00}, text("A")},
      {"zlib dynamic block", from_hex(kDynamicHex), text(kDynamicText)},
  };
  for (const Case& c : cases) EXPECT_EQ(inflate(c.in.data(), c.in.size()), c.out) << c.what;
}

TEST(Inflate, MatchOfLength258AtDistance1) {
  // literal 'x', length symbol 285 (258), distance symbol 0 (1), end of block
  Bytes in = BitStream().bits(1, 1).bits(1, 2).code(0x30 + 'x', 8).code(0xC5, 8).code(0, 5).code(0, 7).bytes();
  EXPECT_EQ(inflate(in.data(), in.size()), Bytes(259, 'x'));
}

// Output room made for one block is kept for the next: many small and
// empty blocks, stored ones among them, and a match reaching back across
// them all still give exactly their bytes.
TEST(Inflate, ManySmallBlocksShareTheirRoom) {
  BitStream s;
  Bytes want;
  // Each round adds an empty non-final block and a one-letter non-final block: 6000 blocks, 3000
  // bytes.
  for (int k = 0; k < 3000; ++k) {
    s.bits(0, 1).bits(1, 2).code(0, 7);  // empty fixed block
    const uint8_t c = uint8_t('a' + k % 26);
    s.bits(0, 1).bits(1, 2).code(0x30 + c, 8).code(0, 7);  // one literal
    want.push_back(c);
  }
  // A match of 258 at distance 3000 (distance symbol 22: 2049 + 10 extra bits).
  s.bits(0, 1).bits(1, 2).code(0xC5, 8).code(22, 5).bits(3000 - 2049, 10).code(0, 7);
  // The match starts 3000 back, beyond its own 258 bytes, so the k-th copied byte is want[k].
  for (int k = 0; k < 258; ++k) want.push_back(want[want.size() - 3000]);
  // Final stored block "xy".
  Bytes in = s.bits(1, 1).bits(0, 2).bytes();
  const Bytes stored = {0x02, 0x00, 0xFD, 0xFF, 'x', 'y'};
  in.insert(in.end(), stored.begin(), stored.end());
  want.push_back('x');
  want.push_back('y');
  EXPECT_EQ(inflate(in.data(), in.size()), want);
  // 3100 ends 100 bytes into the 258-byte match, after the 3000 literals.
  EXPECT_EQ(inflate(in.data(), in.size(), 3100), Bytes(want.begin(), want.begin() + 3100));
}

TEST(Inflate, EmptyDistanceCodeIsAcceptedWithoutMatches) {
  // Code-length code: symbols 0, 1 and 18 with 2-bit codes 00, 01, 10.
  BitStream s;
  // Final dynamic block with HLIT 0 (257 literal/length lengths), HDIST 0 (one distance length)
  // and HCLEN 14, so 18 code-length lengths follow in the permuted order.
  s.bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(14, 4);
  for (int k = 0; k < 18; ++k) {
    static const int order[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    int sym = order[k];
    // Canonical order among equal lengths gives symbol 0 code 00, 1 code 01, 18 code 10; Huffman
    // codes go through code(), plain fields through bits().
    s.bits(sym == 0 || sym == 1 || sym == 18 ? 2 : 0, 3);
  }
  // Symbol 18 repeats zero 11 plus its seven extra bits times: 11 + 54 = 65.
  s.code(2, 2).bits(65 - 11, 7);   // symbols 0-64: no code
  s.code(1, 2);                    // 'A': length 1
  s.code(2, 2).bits(138 - 11, 7);  // 66-203
  s.code(2, 2).bits(52 - 11, 7);   // 204-255
  // The literal/length code now has two one-bit codes: 'A' is 0 and 256 is 1.
  s.code(1, 2);                    // 256: length 1
  s.code(0, 2);                    // the one distance code: none
  s.code(0, 1).code(0, 1).code(1, 1);  // A A end of block
  Bytes in = s.bytes();
  EXPECT_EQ(inflate(in.data(), in.size()), text("AA"));
}

TEST(Inflate, Errors) {
  // HCLEN 0 sends four 3-bit lengths, all zero, and the rest pads; HLIT 30 means 287 codes and
  // HDIST 30 means 31, each one over the limit.
  auto dyn = [](int hlit, int hdist) {
    return BitStream().bits(1, 1).bits(2, 2).bits(uint32_t(hlit), 5).bits(uint32_t(hdist), 5).bits(0, 4).bits(0, 24).bytes();
  };
  // HCLEN 0: lengths for 16, 17, 18, 0.
  auto codelen = [](int l16, int l17, int l18, int l0) {
    // HLIT and HDIST of 0 ask for 257 + 1 = 258 lengths, coded only with symbols 16, 17, 18 and 0.
    BitStream s;
    s.bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(0, 4);
    s.bits(uint32_t(l16), 3).bits(uint32_t(l17), 3).bits(uint32_t(l18), 3).bits(uint32_t(l0), 3);
    return s;
  };
  // In fixed cases, code(1, 7) is symbol 257, length 3, and distance code 1 is distance 2: with
  // empty output the first match has nothing to copy, and after one byte the second reaches one
  // too far.
  struct Case {
    const char* what;
    Bytes in;
    std::string error;
  };
  // 0xC6 and 0xC7 are valid fixed patterns for 286 and 287, and distance patterns 30 and 31 have
  // no symbol; the walk may read up to 15 bits, so the 16 padding bits let it reach the check
  // instead of the stream end.
  const std::string eos = "inflate: unexpected end of stream";
  // With 16 and 17 at length 1, bit 0 is 16 at the first position; with 18 and 0 at length 1, bit
  // 1 is 18, so two runs of 138 make 276 of 258, while 138 + 120 fills all 258 with zeros, leaving
  // 256 codeless.
  const Case cases[] = {
      {"empty input", {}, eos},
      {"ends inside a fixed block", {0x03}, eos},
      {"no final block", {0x00, 0x00, 0x00, 0xFF, 0xFF}, eos},
      {"stored LEN 5 NLEN 5", {0x01, 0x05, 0x00, 0x05, 0x00}, "inflate: stored block length mismatch"},
      {"stored header cut", {0x01, 0x05, 0x00, 0xFA}, "inflate: unexpected end of stored block"},
      {"stored data cut", {0x01, 0x05, 0x00, 0xFA, 0xFF, 'a'}, "inflate: unexpected end of stored block"},
      {"reserved type", {0x07}, "inflate: reserved block type 3"},
      {"distance before first byte",
       BitStream().bits(1, 1).bits(1, 2).code(1, 7).code(0, 5).code(0, 7).bytes(),
       "inflate: invalid match distance"},
      {"distance one beyond output",
       BitStream().bits(1, 1).bits(1, 2).code(0x30 + 'a', 8).code(1, 7).code(1, 5).code(0, 7).bytes(),
       "inflate: invalid match distance"},
      {"length symbol 286", BitStream().bits(1, 1).bits(1, 2).code(0xC6, 8).bits(0, 16).bytes(),
       "inflate: invalid length symbol"},
      {"length symbol 287", BitStream().bits(1, 1).bits(1, 2).code(0xC7, 8).bits(0, 16).bytes(),
       "inflate: invalid length symbol"},
      {"distance pattern 30",
       BitStream().bits(1, 1).bits(1, 2).code(0x30 + 'a', 8).code(1, 7).code(30, 5).bits(0, 16).bytes(),
       "inflate: invalid Huffman code"},
      {"distance pattern 31",
       BitStream().bits(1, 1).bits(1, 2).code(0x30 + 'a', 8).code(1, 7).code(31, 5).bits(0, 16).bytes(),
       "inflate: invalid Huffman code"},
      {"distance pattern 31 cut short",
       BitStream().bits(1, 1).bits(1, 2).code(0x30 + 'a', 8).code(1, 7).code(31, 5).bytes(), eos},
      {"HLIT 30", dyn(30, 0), "inflate: dynamic Huffman header out of range"},
      {"HDIST 30", dyn(0, 30), "inflate: dynamic Huffman header out of range"},
      {"dynamic header cut", BitStream().bits(1, 1).bits(2, 2).bits(0, 5).bytes(), eos},
      {"repeat 16 first", codelen(1, 1, 0, 0).code(0, 1).bits(0, 8).bytes(),
       "inflate: invalid repeat code 16"},
      {"last run overshoots", codelen(0, 0, 1, 1).code(1, 1).bits(127, 7).code(1, 1).bits(127, 7).bytes(),
       "inflate: code length overflow"},
      {"no end-of-block code", codelen(0, 0, 1, 1).code(1, 1).bits(127, 7).code(1, 1).bits(109, 7).bytes(),
       "inflate: missing EOB symbol in dynamic Huffman tree"},
      {"over-subscribed code-length code", codelen(1, 1, 1, 0).bits(0, 8).bytes(),
       "inflate: over-subscribed Huffman tree"},
  };
  for (const Case& c : cases) EXPECT_EQ(inflate_error(c.in), c.error) << c.what;
}

TEST(Inflate, TableConstruction) {
  const uint8_t rfc[] = {3, 3, 3, 3, 3, 2, 4, 4};
  // One length 2, five of 3, two of 4; symbol lists them by length, then by symbol, so 5 comes
  // first.
  HuffmanTable h = build_huffman_table(rfc, 8);
  EXPECT_EQ(h.count[2], 1);
  EXPECT_EQ(h.count[3], 5);
  EXPECT_EQ(h.count[4], 2);
  EXPECT_EQ(h.symbol, (std::vector<uint16_t>{5, 0, 1, 2, 3, 4, 6, 7}));

  const uint8_t none[] = {0, 0, 0};
  EXPECT_TRUE(build_huffman_table(none, 3).symbol.empty());

  auto error = [](std::vector<uint8_t> lengths) -> std::string {
    try {
      build_huffman_table(lengths.data(), lengths.size());
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(error({1, 1, 1}), "inflate: over-subscribed Huffman tree");
  EXPECT_EQ(error({16}), "inflate: invalid Huffman bit length");
  // Two codes use half and a quarter of the code space; the unused quarter is allowed.
  EXPECT_EQ(error({1, 2}), "no error");  // incomplete
}

TEST(Inflate, OutputLimitStopsExactlyThere) {
  const Bytes a300(300, 'a');
  // This is a literal, a 258-byte match and a 41-byte match; 100 ends inside the first match, and
  // 301 is never reached because the stream ends at 300.
  const Bytes packed = deflate_fixed(a300.data(), a300.size());
  EXPECT_EQ(inflate(packed.data(), packed.size(), 100), Bytes(100, 'a'));
  EXPECT_EQ(inflate(packed.data(), packed.size(), 0), Bytes());
  EXPECT_EQ(inflate(packed.data(), packed.size(), 300), a300);
  EXPECT_EQ(inflate(packed.data(), packed.size(), 301), a300);

  const Bytes stored = {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'};
  EXPECT_EQ(inflate(stored.data(), stored.size(), 2), text("ab"));

  // A stream whose output would be far larger than the limit ends early,
  // before reaching the damage after it.
  Bytes big(1 << 20, 0);
  Bytes bomb = deflate_fixed(big.data(), big.size());
  bomb.resize(bomb.size() / 2);
  // Decoding stops at 1001 bytes before reaching the cut, so no error; without a limit the same
  // bytes fail at the end.
  EXPECT_EQ(inflate(bomb.data(), bomb.size(), 1001), Bytes(1001, 0));
  EXPECT_EQ(inflate_error(bomb), "inflate: unexpected end of stream");
}

// Plain decoder that walks every code one bit at a time, as the format is
// defined (only the table construction is shared); the real decoder must
// agree with it byte for byte and message for message.
class Reference {
 public:
  // Keeps a reference to the input, which must outlive the object; bitpos_ counts from bit 0 of
  // the first byte.
  Reference(const Bytes& in) : in_(in) {}
  Bytes run() {
    bool last = false;
    while (!last) {
      last = bit();
      int type = int(bits(2));
      if (type == 0) {
        // Rounds up to a byte boundary; bitpos_ never passes size * 8, so p is at most in_.size()
        // and the subtraction cannot wrap.
        bitpos_ = (bitpos_ + 7) / 8 * 8;
        size_t p = bitpos_ / 8;
        if (in_.size() - p < 4) throw std::runtime_error("inflate: unexpected end of stored block");
        // Little-endian; NLEN must be LEN with all 16 bits flipped.
        unsigned len = in_[p] | in_[p + 1] << 8, nlen = in_[p + 2] | in_[p + 3] << 8;
        if (nlen != (len ^ 0xFFFF)) throw std::runtime_error("inflate: stored block length mismatch");
        if (in_.size() - p - 4 < len) throw std::runtime_error("inflate: unexpected end of stored block");
        out_.insert(out_.end(), in_.begin() + long(p + 4), in_.begin() + long(p + 4 + len));
        bitpos_ = (p + 4 + len) * 8;
      } else if (type == 3) {
        throw std::runtime_error("inflate: reserved block type 3");
      } else {
        if (type == 1) {
          std::vector<uint8_t> l(288), d(30, 5);
          // All 288 fixed symbols get codes, 286 and 287 included, so those decode and are refused
          // later by the length-symbol check.
          for (int k = 0; k < 288; ++k) l[size_t(k)] = k < 144 ? 8 : k < 256 ? 9 : k < 280 ? 7 : 8;
          codes(build_huffman_table(l.data(), 288), build_huffman_table(d.data(), 30));
        } else {
          dynamic();
        }
      }
    }
    return out_;
  }

 private:
  bool bit() {
    if (bitpos_ >= in_.size() * 8) throw std::runtime_error("inflate: unexpected end of stream");
    bool b = (in_[bitpos_ / 8] >> (bitpos_ % 8)) & 1;
    ++bitpos_;
    return b;
  }
  uint32_t bits(int n) {
    uint32_t v = 0;
    for (int k = 0; k < n; ++k) v |= uint32_t(bit()) << k;
    return v;
  }
  // code holds the bits read so far, first the first code of this length, index the count of
  // shorter codes; code is this length's when code < first + count. With the 3,3,3,3,3,2,4,4
  // table, bits 00 hit at length 2: symbol[0] = 5.
  int decode(const HuffmanTable& h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= 15; ++len) {
      code |= int(bit());
      int c = h.count[len];
      if (code - c < first) return h.symbol[size_t(index + code - first)];
      index += c;
      first = (first + c) << 1;
      code <<= 1;
    }
    throw std::runtime_error("inflate: invalid Huffman code");
  }
  void dynamic() {
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    // HLIT, HDIST and HCLEN are stored minus 257, 1 and 4.
    unsigned nlen = bits(5) + 257, ndist = bits(5) + 1, ncode = bits(4) + 4;
    if (nlen > 286 || ndist > 30) throw std::runtime_error("inflate: dynamic Huffman header out of range");
    uint8_t cl[19] = {};
    for (unsigned k = 0; k < ncode; ++k) cl[order[k]] = uint8_t(bits(3));
    HuffmanTable clt = build_huffman_table(cl, 19);
    std::vector<uint8_t> len(nlen + ndist);
    size_t i = 0;
    while (i < len.size()) {
      int sym = decode(clt);
      if (sym < 16) {
        len[i++] = uint8_t(sym);
        continue;
      }
      // 16 repeats the previous length 3-6 times; 17 and 18 repeat zero 3-10 and 11-138 times, so
      // v stays 0 for them.
      uint8_t v = 0;
      size_t rep;
      if (sym == 16) {
        if (i == 0) throw std::runtime_error("inflate: invalid repeat code 16");
        v = len[i - 1];
        rep = 3 + bits(2);
      } else if (sym == 17) {
        rep = 3 + bits(3);
      } else {
        rep = 11 + bits(7);
      }
      // A run may cross from literal into distance lengths, since both share one array; only that
      // array's end is checked.
      if (i + rep > len.size()) throw std::runtime_error("inflate: code length overflow");
      while (rep--) len[i++] = v;
    }
    if (len[256] == 0) throw std::runtime_error("inflate: missing EOB symbol in dynamic Huffman tree");
    codes(build_huffman_table(len.data(), nlen), build_huffman_table(len.data() + nlen, ndist));
  }
  void codes(const HuffmanTable& lit, const HuffmanTable& dist) {
    static const int lbase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int lext[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const int dbase[30] = {1,   2,   3,    4,    5,    7,    9,    13,   17,   25,    33,    49,    65,    97,    129,
                                  193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const int dext[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
      int s = decode(lit);
      if (s < 256) {
        out_.push_back(uint8_t(s));
        continue;
      }
      if (s == 256) return;
      if (s > 285) throw std::runtime_error("inflate: invalid length symbol");
      // Symbol 257 is index 0: base plus extra bits, e.g. 273 is base 35 with 3 extra bits.
      size_t n = size_t(lbase[s - 257]) + bits(lext[s - 257]);
      int d = decode(dist);
      if (d > 29) throw std::runtime_error("inflate: invalid distance symbol");
      size_t back = size_t(dbase[d]) + bits(dext[d]);
      // A distance equal to the output size copies from its first byte; byte-at-a-time copying
      // lets a match overlap itself, so distance 1 repeats the last byte.
      if (back > out_.size()) throw std::runtime_error("inflate: invalid match distance");
      while (n--) out_.push_back(out_[out_.size() - back]);
    }
  }

  const Bytes& in_;
  size_t bitpos_ = 0;
  Bytes out_;
};

// Folds both results into one string, ok: with the bytes or error: with the message, so one
// ASSERT_EQ compares the decoders; only std::runtime_error is caught.
std::string outcome(const Bytes& in, bool reference) {
  try {
    Bytes out = reference ? Reference(in).run() : inflate(in.data(), in.size());
    return "ok:" + std::string(out.begin(), out.end());
  } catch (const std::runtime_error& e) {
    return std::string("error:") + e.what();
  }
}

TEST(Inflate, AgreesWithBitByBitDecoderOnDamagedStreams) {
  std::vector<Bytes> streams = {from_hex(kDynamicHex)};
  Bytes mixed;
  // Positions where k * k % 251 is below 128 take one of seven letters, the rest k * 31 cut to a
  // byte.
  for (int k = 0; k < 1200; ++k) mixed.push_back(uint8_t(k * k % 251 < 128 ? 'a' + k % 7 : k * 31));
  streams.push_back(deflate_fixed(mixed.data(), mixed.size()));
  // A non-final stored xyz block before the dynamic stream, so damage can also land on a block
  // transition.
  Bytes blocks = {0x00, 0x03, 0x00, 0xFC, 0xFF, 'x', 'y', 'z'};
  blocks.insert(blocks.end(), streams[0].begin(), streams[0].end());
  streams.push_back(blocks);

  int checked = 0;
  for (const Bytes& s : streams) {
    for (size_t cut = 0; cut <= s.size(); ++cut) {
      Bytes t(s.begin(), s.begin() + long(cut));
      ASSERT_EQ(outcome(t, false), outcome(t, true)) << "cut " << cut;
      ++checked;
    }
    // One flipped bit per copy, every third bit of the stream.
    for (size_t bitno = 0; bitno < s.size() * 8; bitno += 3) {
      Bytes t = s;
      t[bitno / 8] ^= uint8_t(1u << (bitno % 8));
      ASSERT_EQ(outcome(t, false), outcome(t, true)) << "flip " << bitno;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace
}  // namespace vesk
