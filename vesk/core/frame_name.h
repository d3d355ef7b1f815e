// The name a frame shows in the call stack. A frame is pushed for every
// word call and its name is nearly always a short word name, so short names
// are kept inline and copied with a few fixed-size moves instead of a
// string construction and a library copy.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vesk {

class FrameName {
public:
    FrameName() = default;
    FrameName(std::string_view s) {  // implicit: frames are named by any text
        if (s.size() <= kInline) {
            copy_short(buf_, s.data(), s.size());
            len_ = static_cast<uint8_t>(s.size());
        } else {
            long_ = std::make_unique<std::string>(s);
            len_ = kLong;
        }
    }

    std::string_view view() const { return len_ == kLong ? std::string_view(*long_) : std::string_view(buf_, len_); }
    bool empty() const { return len_ == 0; }

private:
    static constexpr size_t kInline = 22;
    static constexpr uint8_t kLong = 0xff;

    // n bytes, n at most kInline, as two overlapping loads of a fixed size
    // where n allows it: every byte is covered and none outside is read.
    static void copy_short(char* dst, const char* src, size_t n) {
        if (n >= 16) {
            copy_ends<16>(dst, src, n);
        } else if (n >= 8) {
            copy_ends<8>(dst, src, n);
        } else if (n >= 4) {
            copy_ends<4>(dst, src, n);
        } else if (n > 0) {
            dst[0] = src[0];
            dst[n / 2] = src[n / 2];
            dst[n - 1] = src[n - 1];
        }
    }
    template <size_t Chunk>
    static void copy_ends(char* dst, const char* src, size_t n) {
        char head[Chunk], tail[Chunk];
        std::memcpy(head, src, Chunk);
        std::memcpy(tail, src + n - Chunk, Chunk);
        std::memcpy(dst, head, Chunk);
        std::memcpy(dst + n - Chunk, tail, Chunk);
    }

    std::unique_ptr<std::string> long_;
    char buf_[kInline] = {};
    uint8_t len_ = 0;
};

}  // namespace vesk
