// otpauth:// URIs, as written by service QR codes.
#ifndef ORVEN_TOBRA_CORE_OTPAUTH_H
#define ORVEN_TOBRA_CORE_OTPAUTH_H
#include <cstddef>
#include <string_view>
#include "orven/tobra/core/entry.h"
namespace tobra {

constexpr size_t uri_max = 2047;

}  // namespace tobra

// Parses one URI into entry (with a fresh id); false with a message.
bool orven_tobra_parse_otpauth_uri(const char* text, tobra_entry* entry, char* msg);
namespace tobra {

enum class uri_line { none, found, too_long, cut_off, holds_nul };

// The first line of text (lines end at CR or LF; a byte-order mark before
// the first is dropped) that starts, after leading blanks, with "otpauth://"
// in any case, trailing blanks removed, into out (2048 bytes). A cut line is
// never handed on, since its secret may be cut too: too_long when it is
// longer than uri_max; cut_off when text_cut says a read limit cut the text
// and the line runs to its end; holds_nul when a NUL byte, which would end
// it for every C string after, lies inside it. out is then empty.
uri_line find_otpauth_line(std::string_view text, char out[uri_max + 1], bool text_cut = false);

// The message for a line found too_long, cut_off or holds_nul.
void set_cut_uri_message(char* msg, size_t cap, uri_line line);

// Whether a text of `length` bytes read into `size` bytes may have been
// cut: it fills them, or would but for a character the copy did not split.
bool may_be_cut(size_t length, size_t size);

}  // namespace tobra

#endif
