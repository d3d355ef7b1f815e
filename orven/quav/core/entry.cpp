/*
 * Edits the number being typed, kept as text in s->entry. After each keystroke the text is parsed
 * again into X. The first keystroke of a new number pushes the stack when lift is set, then starts
 * the text. Digits, the point, EEX, the sign, backspace and cancel each keep the text in a form
 * the parser accepts.
 */
#include "orven/quav/core/entry.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "orven/quav/core/text.h"

namespace quav {

namespace {

constexpr size_t kEntryMax = sizeof(quav_state::entry) - 1;  // 47 characters

// These are the partial forms a user passes through while starting a number; they parse as success
// but give no value.
bool lone_sign_or_point(const char* t) {
    static const char* const kForms[] = {"", "-", "+", ".", "-.", "+."};
    for (const char* f : kForms)
        if (std::strcmp(t, f) == 0) return true;
    return false;
}

void lift_stack(quav_state* s) {
    s->t = s->z;
    s->z = s->y;
    s->y = s->x;
}

void start_entry(quav_state* s, const char* text) {
    if (s->lift) lift_stack(s);
    s->entry_active = true;
    base::copy_bounded(s->entry, text);
}

// X changes only when the parse gives a value, so after a lone sign or point X keeps its previous
// value.
void reparse(quav_state* s) {
    double v = 0;
    if (orven_quav_parse_number_str(s->entry, &v)) s->x = v;
}

// Index of the 'e' of the exponent, or -1.
int exponent_at(const char* t) {
    const char* e = std::strchr(t, 'e');
    return e ? static_cast<int>(e - t) : -1;
}

// Keystrokes that would run past kEntryMax are dropped without any error.
void append(quav_state* s, char c) {
    size_t len = std::strlen(s->entry);
    if (len >= kEntryMax) return;
    s->entry[len] = c;
    s->entry[len + 1] = '\0';
}

}  // namespace

bool orven_quav_parse_number_str(const char* text, double* out) {
    if (!text || !out) return false;
    if (lone_sign_or_point(text)) return true;
    char buf[48];
    base::copy_bounded(buf, text);
    char* e = std::strpbrk(buf, "eE");
    // A bare marker is cut off, so the number before it is read alone. If nothing comes before the
    // marker, the value is 1, as in "1e" started by EEX.
    if (e && (e[1] == '\0' || ((e[1] == '+' || e[1] == '-') && e[2] == '\0'))) {
        *e = '\0';
        if (buf[0] == '\0') {
            *out = 1.0;
            return true;
        }
    }
    char* end = nullptr;
    double v = std::strtod(buf, &end);
    // Trailing characters and non-finite results are rejected; for example, "1e999" overflows to
    // infinity and returns false.
    if (end == buf || *end != '\0' || !std::isfinite(v)) return false;
    *out = quav_nz(v);
    return true;
}

void orven_quav_input_digit(quav_state* s, int d) {
    if (d < 0 || d > 9) return;
    s->error[0] = '\0';
    if (!s->entry_active) start_entry(s, "");
    char* t = s->entry;
    const char digit = static_cast<char>('0' + d);
    size_t len = std::strlen(t);
    int e = exponent_at(t);
    if (e >= 0) {
        const char* exp = t + e + 1;
        if (*exp == '-') ++exp;
        size_t n = std::strlen(exp);
        // The exponent takes at most three digits, and its sign does not count toward them.
        if (n >= 3) return;
        // A lone 0 in the exponent is replaced instead of kept: "1e0" followed by 5 gives "1e5",
        // and "1e-0" gives "1e-5".
        if (n == 1 && exp[0] == '0') {
            t[len - 1] = digit;
        } else if (len <= kEntryMax - 1) {
            append(s, digit);
        }
    } else {
        // Before the exponent, at most 16 characters are taken, counting the sign and the point.
        if (len > 15) return;
        // A leading zero is replaced, so "0" then 7 gives "7" rather than "07", and "-0" gives
        // "-7".
        if (std::strcmp(t, "0") == 0) {
            t[0] = digit;
        } else if (std::strcmp(t, "-0") == 0) {
            t[1] = digit;
        } else {
            append(s, digit);
        }
    }
    reparse(s);
}

void orven_quav_input_point(quav_state* s) {
    s->error[0] = '\0';
    if (!s->entry_active) {
        start_entry(s, "0.");
        s->x = 0.0;
        return;
    }
    // A second point, or a point inside the exponent, is ignored.
    if (std::strchr(s->entry, '.') || exponent_at(s->entry) >= 0) return;
    append(s, '.');
    reparse(s);
}

void orven_quav_input_eex(quav_state* s) {
    s->error[0] = '\0';
    if (!s->entry_active) {
        start_entry(s, "1e");
        s->x = 1.0;
        return;
    }
    if (exponent_at(s->entry) >= 0) return;
    size_t len = std::strlen(s->entry);
    // "3." becomes "3.0e" before the marker is added.
    if (len > 0 && s->entry[len - 1] == '.') append(s, '0');
    append(s, 'e');
    reparse(s);
}

void orven_quav_input_chs(quav_state* s) {
    s->error[0] = '\0';
    if (!s->entry_active) return;
    char* t = s->entry;
    size_t len = std::strlen(t);
    int e = exponent_at(t);
    // With an exponent present the sign of the exponent flips; otherwise the sign of the mantissa
    // flips. The memmove calls carry the terminator along with the text.
    size_t at = e >= 0 ? static_cast<size_t>(e) + 1 : 0;
    if (t[at] == '-') {
        std::memmove(t + at, t + at + 1, len - at);
    } else if (len <= kEntryMax - 1) {
        std::memmove(t + at + 1, t + at, len - at + 1);
        t[at] = '-';
    }
    reparse(s);
}

void orven_quav_input_backspace(quav_state* s) {
    s->error[0] = '\0';
    // With no entry active, backspace clears X and turns lift off, so the next number overwrites X
    // instead of pushing it.
    if (!s->entry_active) {
        s->x = 0.0;
        s->lift = false;
        return;
    }
    size_t len = std::strlen(s->entry);
    if (len > 0) s->entry[len - 1] = '\0';
    // Removing the last digit, or leaving only a sign, ends the entry just as a backspace with no
    // entry does.
    if (s->entry[0] == '\0' || std::strcmp(s->entry, "-") == 0) {
        s->entry[0] = '\0';
        s->entry_active = false;
        s->lift = false;
        s->x = 0.0;
        return;
    }
    reparse(s);
}

void orven_quav_cancel_entry(quav_state* s) {
    s->entry[0] = '\0';
    s->entry_active = false;
    s->x = 0.0;
}

}  // namespace quav
