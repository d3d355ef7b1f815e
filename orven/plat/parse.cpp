/*
 * Parses tool and kernel outputs held in NUL-terminated strings without changing them. Line is a
 * view from a position to the next '\n' or the end; the xrandr and meminfo parsers walk the text
 * with it line by line and step past each '\n' themselves. parse_cpu_stat and parse_percent scan
 * the raw text instead, and the bool parsers report false when the fields they need are missing.
 */
#include "orven/plat/internal/parse.h"

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "base/text.h"

namespace orven_plat {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The line starting at p, up to its '\n' (exclusive).
struct Line {
    const char* begin;
    const char* end;
    // The scan stays within [begin, end), so a match never crosses into the next line.
    bool contains(const char* needle) const {
        size_t n = strlen(needle);
        for (const char* p = begin; p + n <= end; ++p)
            if (memcmp(p, needle, n) == 0) return true;
        return false;
    }
    const char* find(const char* needle) const {
        size_t n = strlen(needle);
        for (const char* p = begin; p + n <= end; ++p)
            if (memcmp(p, needle, n) == 0) return p;
        return nullptr;
    }
};

Line line_at(const char* p) {
    const char* nl = strchr(p, '\n');
    // A last line without '\n' ends at the terminator.
    return Line{p, nl ? nl : p + strlen(p)};
}

}  // namespace

XrandrOutputs parse_xrandr_verbose(const char* text) {
    XrandrOutputs outs;
    bool in_output = false;
    bool current_is_first = false, current_is_primary = false;
    for (const char* p = text; *p;) {
        Line line = line_at(p);
        // An unindented line starts a new block and ends the previous output; indented lines
        // belong to the last output header.
        if (!is_blank(*line.begin)) {
            in_output = false;
            current_is_first = current_is_primary = false;
            // The leading space keeps "disconnected" from matching.
            if (line.contains(" connected")) {
                const char* w = line.begin;
                while (w < line.end && !is_blank(*w)) ++w;
                size_t len = static_cast<size_t>(w - line.begin);
                // Names are cut to 63 characters to fit with their NUL.
                if (len > 63) len = 63;
                char name[64];
                memcpy(name, line.begin, len);
                name[len] = '\0';
                in_output = true;
                if (!outs.has_first) {
                    outs.has_first = true;
                    base::copy_bounded(outs.first, sizeof outs.first, name);
                    current_is_first = true;
                }
                // Only the first output marked primary is taken; it may also be the first output,
                // and then both fields get its brightness.
                if (!outs.has_primary && line.contains(" primary ")) {
                    outs.has_primary = true;
                    base::copy_bounded(outs.primary, sizeof outs.primary, name);
                    current_is_primary = true;
                }
            }
        } else if (in_output) {
            if (const char* b = line.find("Brightness:")) {
                // Text without a number after the label gives 0.0, which is stored as it is.
                double value = strtod(b + strlen("Brightness:"), nullptr);
                if (current_is_first) outs.first_brightness = value;
                if (current_is_primary) {
                    outs.primary_brightness = value;
                    outs.primary_has_brightness = true;
                }
            }
        }
        // Steps past the '\n', or stays on the terminator so the loop ends.
        p = *line.end ? line.end + 1 : line.end;
    }
    return outs;
}

bool parse_percent(const char* text, int* volume) {
    const char* pct = strchr(text, '%');
    if (!pct) return false;
    const char* start = pct;
    while (start > text && start[-1] >= '0' && start[-1] <= '9') --start;
    if (start == pct) return false;
    long value = 0;
    for (const char* d = start; d < pct; ++d) {
        value = value * 10 + (*d - '0');
        // Over a million returns false long before the long could overflow.
        if (value > 1000000) return false;
    }
    *volume = static_cast<int>(value);
    return true;
}

bool parse_wpctl_volume(const char* text, int* volume, bool* muted) {
    const char* v = strstr(text, "Volume:");
    if (!v) return false;
    double value = strtod(v + strlen("Volume:"), nullptr);
    // NaN, infinity and negatives become 0 and values are capped at 1000, so "Volume: 0.43" gives
    // lround(43.0) = 43.
    if (!isfinite(value) || value < 0) value = 0;
    if (value > 1000) value = 1000;
    if (volume) *volume = static_cast<int>(lround(value * 100));
    if (muted) *muted = strstr(text, "[MUTED]") != nullptr;
    return true;
}

bool parse_cpu_stat(const char* text, uint64_t* total, uint64_t* idle) {
    for (const char* p = text; *p;) {
        // A blank is a space or a control character from tab to CR.
        if (strncmp(p, "cpu", 3) == 0 && (p[3] == ' ' || (p[3] >= '\t' && p[3] <= '\r'))) {
            const char* q = p + 3;
            uint64_t nums[10];
            int count = 0;
            while (count < 10) {
                while (*q == ' ' || *q == '\t') ++q;
                if (*q < '0' || *q > '9') break;
                uint64_t v = 0;
                bool overflow = false;
                while (*q >= '0' && *q <= '9') {
                    overflow |= __builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, *q - '0', &v);
                    ++q;
                }
                // An overflowing field ends the list; the fields before it still count.
                if (overflow) break;
                nums[count++] = v;
            }
            // Fewer than four fields means there is no idle column.
            if (count < 4) return false;
            uint64_t sum = 0;
            for (int i = 0; i < count; ++i) sum += nums[i];
            *total = sum;
            *idle = nums[3] + (count > 4 ? nums[4] : 0);
            return sum != 0;
        }
        const char* nl = strchr(p, '\n');
        if (!nl) break;
        p = nl + 1;
    }
    return false;
}

bool parse_meminfo(const char* text, int* percent) {
    struct Field {
        const char* key;
        bool seen;
        unsigned long long kb;
    } fields[] = {{"MemTotal", false, 0},  {"MemAvailable", false, 0}, {"MemFree", false, 0},
                  {"Buffers", false, 0},   {"Cached", false, 0},       {"SReclaimable", false, 0}};
    for (const char* p = text; *p;) {
        Line line = line_at(p);
        const char* colon = static_cast<const char*>(memchr(line.begin, ':', line.end - line.begin));
        if (colon) {
            const char* q = colon + 1;
            while (q < line.end && is_blank(*q)) ++q;
            if (q < line.end && *q >= '0' && *q <= '9') {
                unsigned long long v = 0;
                while (q < line.end && *q >= '0' && *q <= '9' && v < (1ULL << 50)) v = v * 10 + (*q++ - '0');
                size_t key_len = static_cast<size_t>(colon - line.begin);
                for (Field& f : fields) {
                    // Key length and bytes must both match, so a key that merely starts with a
                    // field name is not taken.
                    if (strlen(f.key) == key_len && memcmp(f.key, line.begin, key_len) == 0) {
                        f.seen = true;
                        f.kb = v;
                    }
                }
            }
        }
        p = *line.end ? line.end + 1 : line.end;
    }
    const Field& total = fields[0];
    if (!total.seen || total.kb == 0) return false;
    unsigned long long available =
        fields[1].seen ? fields[1].kb : fields[2].kb + fields[3].kb + fields[4].kb + fields[5].kb;
    if (available > total.kb) available = total.kb;
    // Rounds to the nearest percent: total 8000 and available 2990 give (501000 + 4000) / 8000 =
    // 63.
    unsigned long long pct = ((total.kb - available) * 100 + total.kb / 2) / total.kb;
    *percent = static_cast<int>(pct > 100 ? 100 : pct);
    return true;
}

bool parse_int(const char* text, long* value) {
    const char* p = text;
    while (is_blank(*p)) ++p;
    char* end = nullptr;
    errno = 0;
    long v = strtol(p, &end, 10);
    // end == p means no digits were read; ERANGE rejects values outside the range of long.
    if (end == p || errno == ERANGE) return false;
    while (is_blank(*end) || *end == '\n' || *end == '\r') ++end;
    // Only blanks and line ends may follow, so "42\n" passes and "42x" fails.
    if (*end) return false;
    *value = v;
    return true;
}

}  // namespace orven_plat
