// otpauth:// URIs, as written by service QR codes.
#ifndef ORVEN_TOBRA_CORE_OTPAUTH_H
#define ORVEN_TOBRA_CORE_OTPAUTH_H

#include <cstddef>

#include "orven/tobra/core/entry.h"

constexpr size_t TOBRA_URI_MAX = 2047;

// Parses one URI into entry (with a fresh id); false with a message.
bool orven_tobra_parse_otpauth_uri(const char* text, tobra_entry* entry, char* msg);

// The first line of text (lines end at CR or LF) that starts, after leading
// blanks, with "otpauth://" in any case: trailing blanks removed, cut at 2047
// bytes, into out (2048 bytes). False when there is none.
bool tobra_find_otpauth_line(const char* text, char out[TOBRA_URI_MAX + 1]);

#endif
