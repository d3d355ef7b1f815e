/*
 * Turns a double into display text for the NORM, FIX, SCI and ENG modes, with 0 to 9 digits.
 * Non-finite values and zero are handled first. Other values are formatted by mode into a local
 * buffer, a leading minus is removed when no nonzero digit comes before the exponent, and the text
 * is then copied, truncated if needed, into the caller's buffer.
 */
#include "orven/quav/core/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "orven/quav/core/state.h"

namespace quav {

namespace {

// Values from 1e-6 up to 1e11 use %.12g. Others use a ten-digit mantissa with trailing zeros
// stripped, so 1.5e20 becomes "1.500000000e+20", then "1.5e+20".
void norm_text(char* out, size_t size, double x) {
    double a = std::fabs(x);
    if (a >= 1e-6 && a < 1e11) {
        std::snprintf(out, size, "%.12g", x);
        return;
    }
    char tmp[64];
    std::snprintf(tmp, sizeof tmp, "%.9e", x);
    char* e = std::strchr(tmp, 'e');
    char exp[16] = "";
    if (e) {
        std::snprintf(exp, sizeof exp, "%s", e);
        *e = '\0';
    }
    size_t len = std::strlen(tmp);
    while (len > 0 && tmp[len - 1] == '0') tmp[--len] = '\0';
    if (len > 0 && tmp[len - 1] == '.') tmp[--len] = '\0';
    std::snprintf(out, size, "%s%s", tmp, exp);
}

void eng_text(char* out, size_t size, int d, double x) {
    // Dividing by 3.0 and then taking the floor keeps the exponent a multiple of three for
    // negative exponents as well. For example, e = −4 gives p = −6.
    int e = static_cast<int>(std::floor(std::log10(std::fabs(x))));
    int p = static_cast<int>(std::floor(e / 3.0)) * 3;
    double m = x / std::pow(10.0, p);
    // When the mantissa would round up to 1000 at d digits, the code moves up one power of a
    // thousand. For example, 999.96 with d = 1 prints "1.0e+03".
    if (std::fabs(m) >= 1000.0 - 0.5 * std::pow(10.0, -d)) {
        m /= 1000.0;
        p += 3;
    }
    std::snprintf(out, size, "%.*fe%+03d", d, m, p);
}

// "-0.0000" reads as zero: no digit 1..9 before the exponent.
void drop_negative_zero(char* s) {
    if (s[0] != '-') return;
    for (const char* p = s + 1; *p && *p != 'e'; ++p)
        if (*p >= '1' && *p <= '9') return;
    std::memmove(s, s + 1, std::strlen(s));
}

}  // namespace

void orven_quav_format_number(quav_disp_mode mode, int digits, char* buf, size_t size, double x) {
    if (!buf || size == 0) return;
    // Digits are clamped to 0..9, as the executor also does.
    int d = digits < 0 ? 0 : digits > 9 ? 9 : digits;
    char out[128];
    if (std::isnan(x)) {
        std::snprintf(out, sizeof out, "NaN");
    } else if (std::isinf(x)) {
        std::snprintf(out, sizeof out, "%s", x < 0 ? "-Inf" : "Inf");
    } else if (x == 0.0) {
        switch (mode) {
            case quav_disp_mode::QUAV_FIX: std::snprintf(out, sizeof out, "%.*f", d, 0.0); break;
            case quav_disp_mode::QUAV_SCI: std::snprintf(out, sizeof out, "%.*e", d, 0.0); break;
            case quav_disp_mode::QUAV_ENG: std::snprintf(out, sizeof out, "%.*fe+00", d, 0.0); break;
            default: std::snprintf(out, sizeof out, "%.12g", 0.0); break;
        }
    } else {
        switch (mode) {
            case quav_disp_mode::QUAV_FIX:
                // FIX switches to exponent form from 1e12 upward.
                if (std::fabs(x) < 1e12)
                    std::snprintf(out, sizeof out, "%.*f", d, x);
                else
                    std::snprintf(out, sizeof out, "%.*e", d, x);
                break;
            case quav_disp_mode::QUAV_SCI: std::snprintf(out, sizeof out, "%.*e", d, x); break;
            case quav_disp_mode::QUAV_ENG: eng_text(out, sizeof out, d, x); break;
            default: norm_text(out, sizeof out, x); break;
        }
        drop_negative_zero(out);
    }
    std::snprintf(buf, size, "%s", out);
}

}  // namespace quav
