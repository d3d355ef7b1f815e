// Parsers of the texts that tools and kernel files print, open to tests.
#ifndef ORVEN_PLAT_INTERNAL_PARSE_H
#define ORVEN_PLAT_INTERNAL_PARSE_H

#include <stdint.h>

namespace orven_plat {

// The connected outputs of `xrandr --verbose` that matter here.
struct XrandrOutputs {
    bool has_first = false;
    char first[64] = "";
    double first_brightness = 1.0;  // 1.0 when the output shows none
    bool has_primary = false;
    char primary[64] = "";
    bool primary_has_brightness = false;
    double primary_brightness = 1.0;
};
XrandrOutputs parse_xrandr_verbose(const char* text);

// Digits right before the first '%' of text into volume; false (volume
// untouched) when there are none.
bool parse_percent(const char* text, int* volume);

// `wpctl get-volume`: "Volume: 0.43 [MUTED]". False without "Volume:".
bool parse_wpctl_volume(const char* text, int* volume, bool* muted);

// The aggregate "cpu" line of /proc/stat.
bool parse_cpu_stat(const char* text, uint64_t* total, uint64_t* idle);

// Used memory in percent from /proc/meminfo.
bool parse_meminfo(const char* text, int* percent);

// A decimal integer after optional blanks, followed only by blanks or a
// line end. False for anything else.
bool parse_int(const char* text, long* value);

}  // namespace orven_plat

#endif
