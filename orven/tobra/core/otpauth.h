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

// The first line of text (lines end at CR or LF) that starts, after leading
// blanks, with "otpauth://" in any case: trailing blanks removed, cut at 2047
// bytes, into out (2048 bytes). False when there is none.
bool find_otpauth_line(const char* text, char out[uri_max + 1]);

}  // namespace tobra

#endif
