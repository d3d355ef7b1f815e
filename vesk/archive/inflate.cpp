// Raw DEFLATE decoder. The canonical bit-by-bit symbol walk defines every
// result and every error; a small lookup table of the next ten bits resolves
// the common short codes first and falls back to the walk for anything it
// cannot settle, so speed never changes a byte or a message.
#include "vesk/archive/inflate.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "vesk/archive/deflate_tables.h"

namespace vesk {
namespace {

using namespace deflate_tables;

constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

[[noreturn]] void fail(const char* what) { throw std::runtime_error(what); }

// Bit reader over the input with a 64-bit buffer. Bits are taken least
// significant first; store() hands whole unused bytes back to the input so
// the state's own 32-bit buffer never holds more than a partial byte.
class Bits {
 public:
  explicit Bits(const InflateState& s)
      : data_(s.data), size_(s.size), pos_(s.pos), buf_(s.bitbuf), cnt_(s.bitcnt) {}
  Bits(const uint8_t* data, size_t size, size_t pos, uint64_t buf, int cnt)
      : data_(data), size_(size), pos_(pos), buf_(buf), cnt_(cnt) {}
  void export_to(size_t& pos, uint64_t& buf, int& cnt) const {
    pos = pos_;
    buf = buf_;
    cnt = cnt_;
  }

  void store(InflateState& s) {
    pos_ -= size_t(cnt_ / 8);
    cnt_ %= 8;
    s.pos = pos_;
    s.bitbuf = uint32_t(buf_ & ((1u << cnt_) - 1));
    s.bitcnt = cnt_;
  }

  void refill() {
    if (cnt_ >= 56) return;
    if (size_ - pos_ >= 8) {
      // Bits above the counted ones are the true next input bits, so OR-ing
      // them in again later changes nothing.
      uint64_t w = 0;
      for (int k = 7; k >= 0; --k) w = (w << 8) | data_[pos_ + size_t(k)];
      buf_ |= w << cnt_;
      pos_ += size_t((63 - cnt_) >> 3);
      cnt_ |= 56;
      return;
    }
    while (cnt_ <= 56 && pos_ < size_) {
      buf_ |= uint64_t(data_[pos_++]) << cnt_;
      cnt_ += 8;
    }
  }

  uint32_t get(int n) {
    if (cnt_ < n) {
      refill();
      if (cnt_ < n) fail("inflate: unexpected end of stream");
    }
    uint32_t v = uint32_t(buf_ & ((uint64_t(1) << n) - 1));
    buf_ >>= n;
    cnt_ -= n;
    return v;
  }

  int decode(const HuffmanTable& h) {
    refill();
    if (!h.fast.empty()) {
      uint16_t e = h.fast[buf_ & HuffmanTable::kFastMask];
      int len = HuffmanTable::entry_length(e);
      if (e != 0 && len <= cnt_) {
        buf_ >>= len;
        cnt_ -= len;
        return HuffmanTable::entry_symbol(e);
      }
    }
    return decode_slow(h);
  }

  // Drops the bits left in the current byte and returns the whole buffered
  // bytes to the input, so byte-wise reading can start at pos().
  void align_to_byte() {
    int drop = cnt_ % 8;
    buf_ >>= drop;
    cnt_ -= drop;
    pos_ -= size_t(cnt_ / 8);
    buf_ = 0;
    cnt_ = 0;
  }
  size_t pos() const { return pos_; }
  void skip_bytes(size_t n) { pos_ += n; }
  size_t left() const { return size_ - pos_; }
  const uint8_t* at() const { return data_ + pos_; }

  int decode_slow(const HuffmanTable& h) {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= 15; ++len) {
      code |= int(get(1));
      int c = h.count[len];
      if (code - c < first) return h.symbol[size_t(index + code - first)];
      index += c;
      first = (first + c) << 1;
      code <<= 1;
    }
    fail("inflate: invalid Huffman code");
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_;
  uint64_t buf_;
  int cnt_;
};

struct SlowResult {
  int sym;
  size_t pos;
  uint64_t buf;
  int cnt;
};

// Out of line and by value, so the caller's reader state stays in registers.
[[gnu::noinline]] SlowResult decode_slow_at(const uint8_t* in, size_t size, size_t pos,
                                            uint64_t buf, int cnt, const HuffmanTable& h) {
  Bits b(in, size, pos, buf, cnt);
  SlowResult r{};
  r.sym = b.decode_slow(h);
  b.export_to(r.pos, r.buf, r.cnt);
  return r;
}

HuffmanTable build_from(std::initializer_list<std::pair<int, uint8_t>> runs) {
  std::vector<uint8_t> lengths;
  for (auto [n, len] : runs) lengths.insert(lengths.end(), size_t(n), len);
  return build_huffman_table(lengths.data(), lengths.size());
}

struct FixedTables {
  HuffmanTable litlen = build_from({{144, 8}, {112, 9}, {24, 7}, {8, 8}});
  HuffmanTable dist = build_from({{30, 5}});
};

// out holds the output in its first `end` bytes; what follows is room
// already made (and filled once), kept from block to block and cut off when
// the stream ends, so that many small blocks do not pay for room each.
bool copy_stored(Bits& b, std::vector<uint8_t>& out, size_t& end, size_t max_out) {
  b.align_to_byte();
  if (b.left() < 4) fail("inflate: unexpected end of stored block");
  const uint8_t* p = b.at();
  unsigned len = p[0] | unsigned(p[1]) << 8;
  unsigned nlen = p[2] | unsigned(p[3]) << 8;
  if (nlen != (len ^ 0xFFFF)) fail("inflate: stored block length mismatch");
  b.skip_bytes(4);
  if (b.left() < len) fail("inflate: unexpected end of stored block");
  size_t take = std::min<size_t>(len, max_out - end);
  if (out.size() < end + take) out.resize(end + take);
  if (take) std::memcpy(out.data() + end, b.at(), take);
  end += take;
  b.skip_bytes(len);
  return take < len;
}

void read_dynamic_tables(Bits& b, HuffmanTable& litlen, HuffmanTable& dist) {
  unsigned nlen = b.get(5) + 257;
  unsigned ndist = b.get(5) + 1;
  unsigned ncode = b.get(4) + 4;
  if (nlen > 286 || ndist > 30) fail("inflate: dynamic Huffman header out of range");

  uint8_t cl[19] = {};
  for (unsigned k = 0; k < ncode; ++k) cl[kCodeLengthOrder[k]] = uint8_t(b.get(3));
  HuffmanTable clt = build_huffman_table(cl, 19);

  uint8_t lengths[286 + 30] = {};
  unsigned total = nlen + ndist, index = 0;
  while (index < total) {
    int sym = b.decode(clt);
    if (sym < 16) {
      lengths[index++] = uint8_t(sym);
      continue;
    }
    uint8_t value = 0;
    unsigned repeat;
    if (sym == 16) {
      if (index == 0) fail("inflate: invalid repeat code 16");
      value = lengths[index - 1];
      repeat = 3 + b.get(2);
    } else if (sym == 17) {
      repeat = 3 + b.get(3);
    } else {
      repeat = 11 + b.get(7);
    }
    if (index + repeat > total) fail("inflate: code length overflow");
    while (repeat--) lengths[index++] = value;
  }
  if (lengths[256] == 0) fail("inflate: missing EOB symbol in dynamic Huffman tree");
  litlen = build_huffman_table(lengths, nlen);
  dist = build_huffman_table(lengths + nlen, ndist);
}

}  // namespace

HuffmanTable build_huffman_table(const uint8_t* lengths, size_t n) {
  HuffmanTable h;
  for (size_t s = 0; s < n; ++s) {
    if (lengths[s] > 15) fail("inflate: invalid Huffman bit length");
    ++h.count[lengths[s]];
  }
  h.count[0] = 0;
  int left = 1;
  for (int len = 1; len <= 15; ++len) {
    left = 2 * left - h.count[len];
    if (left < 0) fail("inflate: over-subscribed Huffman tree");
  }
  uint16_t offs[16] = {};
  for (int len = 1; len < 15; ++len) offs[len + 1] = uint16_t(offs[len] + h.count[len]);
  size_t coded = size_t(offs[15]) + h.count[15];
  h.symbol.assign(coded, 0);
  for (size_t s = 0; s < n; ++s)
    if (lengths[s] != 0) h.symbol[offs[lengths[s]]++] = uint16_t(s);

  // Fast table: every kFastBits-bit window whose low bits hold a whole short
  // code maps to that code's symbol. Codes are stored bit-reversed because
  // the stream delivers them most significant bit first.
  constexpr int kFast = HuffmanTable::kFastBits;
  h.fast.assign(size_t(1) << kFast, 0);
  unsigned code = 0;
  size_t index = 0;
  for (int len = 1; len <= kFast; ++len) {
    for (unsigned k = 0; k < h.count[len]; ++k, ++code) {
      unsigned rev = 0;
      for (int bit = 0; bit < len; ++bit) rev |= ((code >> bit) & 1u) << (len - 1 - bit);
      uint16_t entry = HuffmanTable::fast_entry(len, h.symbol[index++]);
      for (unsigned j = rev; j < (1u << kFast); j += 1u << len) h.fast[j] = entry;
    }
    code <<= 1;
  }
  return h;
}

namespace {

bool inflate_codes_at(InflateState& s, const HuffmanTable& litlen, const HuffmanTable& dist,
                      std::vector<uint8_t>& out, size_t& end, size_t max_out) {
  // The hot loop keeps the reader and the output end in locals so they stay
  // in registers; only the rare slow symbol walk goes through Bits.
  const uint8_t* const in = s.data;
  const size_t in_size = s.size;
  size_t pos = s.pos;
  uint64_t buf = s.bitbuf;
  int cnt = s.bitcnt;

  auto refill = [&] {
    if (in_size - pos >= 8) {
      uint64_t w = 0;
      for (int k = 7; k >= 0; --k) w = (w << 8) | in[pos + size_t(k)];
      buf |= w << cnt;
      pos += size_t((63 - cnt) >> 3);
      cnt |= 56;
    } else {
      while (cnt <= 56 && pos < in_size) {
        buf |= uint64_t(in[pos++]) << cnt;
        cnt += 8;
      }
    }
  };
  auto take = [&](int n) -> uint32_t {
    if (cnt < n) {
      refill();
      if (cnt < n) fail("inflate: unexpected end of stream");
    }
    uint32_t v = uint32_t(buf & ((uint64_t(1) << n) - 1));
    buf >>= n;
    cnt -= n;
    return v;
  };
  auto decode = [&](const HuffmanTable& h) -> int {
    uint16_t e = h.fast[buf & HuffmanTable::kFastMask];
    int len = HuffmanTable::entry_length(e);
    if (e != 0 && len <= cnt) [[likely]] {
      buf >>= len;
      cnt -= len;
      return HuffmanTable::entry_symbol(e);
    }
    SlowResult r = decode_slow_at(in, in_size, pos, buf, cnt, h);
    pos = r.pos;
    buf = r.buf;
    cnt = r.cnt;
    return r.sym;
  };

  // Output: the vector runs ahead of the logical end n by at least kSlack
  // bytes, so a match can be copied in 8-byte steps without a bounds check.
  constexpr size_t kSlack = 258 + 8;
  size_t n = end;
  uint8_t* base = out.data();
  size_t avail = out.size();
  struct Publish {
    size_t& end;
    size_t& n;
    ~Publish() { end = n; }
  } publish{end, n};

  for (;;) {
    if (cnt < 48) refill();
    if (avail - n < kSlack) {
      out.resize(n + kSlack + 65536);
      base = out.data();
      avail = out.size();
    }
    int sym = decode(litlen);
    if (sym < 256) {
      if (n >= max_out) return true;
      base[n++] = uint8_t(sym);
      continue;
    }
    if (sym == 256) break;
    if (sym > 285) fail("inflate: invalid length symbol");
    sym -= 257;
    size_t len = kLengthBase[sym] + take(kLengthExtra[sym]);
    if (cnt < 15) refill();
    int d = decode(dist);
    if (d > 29) fail("inflate: invalid distance symbol");
    size_t distance = kDistBase[d] + take(kDistExtra[d]);
    if (distance > n) fail("inflate: invalid match distance");
    bool stop = false;
    if (len > max_out - n) {
      len = max_out - n;
      stop = true;
    }
    uint8_t* to = base + n;
    const uint8_t* from = to - distance;
    if (distance >= 8) {
      // Each 8-byte step reads only bytes written before it.
      for (size_t k = 0; k < len; k += 8) std::memcpy(to + k, from + k, 8);
    } else if (distance == 1) {
      std::memset(to, *from, len);
    } else {
      // Overlapping copy: each byte may be one written by this same match.
      for (size_t k = 0; k < len; ++k) to[k] = from[k];
    }
    n += len;
    if (stop) return true;
  }
  Bits rest(in, in_size, pos, buf, cnt);
  rest.store(s);
  return false;
}

}  // namespace

bool inflate_codes(InflateState& s, const HuffmanTable& litlen, const HuffmanTable& dist,
                   std::vector<uint8_t>& out, size_t max_out) {
  size_t end = out.size();
  struct Trim {
    std::vector<uint8_t>& out;
    size_t& end;
    ~Trim() { out.resize(end); }
  } trim{out, end};
  return inflate_codes_at(s, litlen, dist, out, end, max_out);
}

std::vector<uint8_t> inflate(const uint8_t* data, size_t size, size_t max_out) {
  InflateState s;
  s.data = data;
  s.size = data ? size : 0;
  std::vector<uint8_t> out;
  // Typical streams expand three to four times; reserving that up front
  // saves most of the regrowth copies. Bounded by the input, so a hostile
  // stream cannot make it large.
  out.reserve(std::min(max_out, std::max<size_t>(s.size, 16384 / 4) * 4));
  size_t end = 0;
  std::optional<FixedTables> fixed;
  for (;;) {
    Bits b(s);
    unsigned final = b.get(1);
    unsigned type = b.get(2);
    bool stopped = false;
    if (type == 0) {
      stopped = copy_stored(b, out, end, max_out);
      b.store(s);
    } else if (type == 1) {
      b.store(s);
      if (!fixed) fixed.emplace();
      stopped = inflate_codes_at(s, fixed->litlen, fixed->dist, out, end, max_out);
    } else if (type == 2) {
      HuffmanTable litlen, dist;
      read_dynamic_tables(b, litlen, dist);
      b.store(s);
      stopped = inflate_codes_at(s, litlen, dist, out, end, max_out);
    } else {
      fail("inflate: reserved block type 3");
    }
    if (stopped || final) break;
  }
  out.resize(end);
  return out;
}

}  // namespace vesk
