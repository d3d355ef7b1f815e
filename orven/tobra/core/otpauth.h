// otpauth:// URIs, as written by service QR codes.
#ifndef ORVEN_TOBRA_CORE_OTPAUTH_H
#define ORVEN_TOBRA_CORE_OTPAUTH_H
#include <cstddef>
#include "orven/tobra/core/entry.h"
namespace tobra {

constexpr size_t uri_max = 2047;

}  // namespace tobra

// Parses one URI into entry (with a fresh id); false with a message.
bool orven_tobra_parse_otpauth_uri(const char* text, tobra_entry* entry, char* msg);
namespace tobra {

enum class uri_line { none, found, too_long, cut_off };

// The first line of text (lines end at CR or LF) that starts, after leading
// blanks, with "otpauth://" in any case, trailing blanks removed, into out
// (2048 bytes). A cut line is never handed on, since its secret may be cut
// too: too_long when it is longer than uri_max; cut_off when text_cut says a
// read limit cut the text and the line runs to its end. out is then empty.
uri_line find_otpauth_line(const char* text, char out[uri_max + 1], bool text_cut = false);

// The message for a line found too_long or cut_off.
void set_cut_uri_message(char* msg, size_t cap, uri_line line);

// Whether a text read into `size` bytes may have been cut: it fills them,
// or would but for a character the copy did not split.
bool may_be_cut(const char* text, size_t size);

}  // namespace tobra

#endif
