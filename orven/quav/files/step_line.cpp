/*
 * Converts between a program step and its one-line text form. Parsing strips a '#' comment and
 * splits the line into blank-separated words, skipping a leading step number. It then tries, in
 * order, the glued forms such as STO05, the operator table after alias lookup, and finally a plain
 * number. Formatting goes the other way: numbers use their literal text when it still reads back
 * as the stored value, and operators are written as name plus argument.
 */
#include "orven/quav/files/step_line.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text.h"
#include "orven/quav/core/op_table.h"
#include "orven/quav/core/text.h"

namespace quav {

namespace {

struct quav_alias {
    const char* alias;
    const char* name;
};

// Each entry maps an accepted upper-case spelling to the name looked up in the operator table; for
// example, "1/X" is looked up as "INV".
const quav_alias ALIASES[] = {
    {"R/S", "STOP"},     {"S+", "SIG+"},      {"X!", "FACT"},    {"LOG", "LOG10"},
    {"SIGMA-", "SIG-"},  {"N!", "FACT"},      {"X<>Y", "SWAP"},  {"S-", "SIG-"},
    {"E^X", "EXP"},      {"R->P", "->P"},     {"CLSIGMA", "CLSIG"}, {"10^X", "EXP10"},
    {"P->R", "->R"},     {"CLS", "CLSIG"},    {"2^X", "EXP2"},   {"H->HMS", "->HMS"},
    {"CLRG", "CLREG"},   {"X^2", "SQ"},       {"HMS->H", "->H"}, {"**", "POW"},
    {"1/X", "INV"},      {"SIGMA+", "SIG+"},  {"^", "POW"},      {"+/-", "CHS"},
    {"PSE", "PAUSE"},    {"Y^X", "POW"},      {"FLR", "FLOOR"},  {"RND", "ROUND"},
    {"GRD", "GRAD"},
};

struct glued_form {
    const char* prefix;
    quav_opcode op;
    int maximum;
};

// The maximum is 19 for the register operators and 9 for the label, branch and display-digit
// operators. "STO+3" does not match "STO", because "+3" fails the digit check.
const glued_form GLUED[] = {
    {"STO+", quav_opcode::OP_STO_ADD, 19}, {"STO-", quav_opcode::OP_STO_SUB, 19}, {"STO*", quav_opcode::OP_STO_MUL, 19},
    {"STO/", quav_opcode::OP_STO_DIV, 19}, {"RCL+", quav_opcode::OP_RCL_ADD, 19}, {"RCL-", quav_opcode::OP_RCL_SUB, 19},
    {"RCL*", quav_opcode::OP_RCL_MUL, 19}, {"RCL/", quav_opcode::OP_RCL_DIV, 19}, {"STO", quav_opcode::OP_STO, 19},
    {"RCL", quav_opcode::OP_RCL, 19},      {"ISG", quav_opcode::OP_ISG, 19},      {"DSE", quav_opcode::OP_DSE, 19},
    {"LBL", quav_opcode::OP_LBL, 9},       {"GTO", quav_opcode::OP_GTO, 9},       {"GSB", quav_opcode::OP_GSB, 9},
    {"FIX", quav_opcode::OP_FIX, 9},       {"SCI", quav_opcode::OP_SCI, 9},       {"ENG", quav_opcode::OP_ENG, 9},
};

constexpr int kMaxWords = 8;

// Decimal digits only (at least one); the value saturates far above any
// argument limit.
bool digits_value(const char* s, long* value) {
    // A bare prefix with no digits, such as "STO", is not a glued form.
    if (*s == '\0') return false;
    long v = 0;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9') return false;
        // Once v reaches a million it stops growing, so "99999999999" ends above every maximum
        // instead of overflowing long.
        if (v < 1000000) v = v * 10 + (*s - '0');
    }
    *value = v;
    return true;
}

// Accepts 1 to 4 digits with an optional trailing colon, such as "012:" or "7"; "12345" is not
// treated as a step number.
bool is_step_number(const char* word) {
    size_t len = std::strlen(word);
    if (len > 0 && word[len - 1] == ':') --len;
    if (len < 1 || len > 4) return false;
    for (size_t i = 0; i < len; ++i)
        if (word[i] < '0' || word[i] > '9') return false;
    return true;
}

// Messages are cut to the 64-byte error buffer.
void set_error(char* err, const char* what, const char* word) {
    std::string text = std::string(what) + word;
    base::copy_bounded(err, 64, text);
}

// The step is value-initialised first, so the value and text fields are empty unless set later.
void set_step(quav_step* out, quav_opcode op, int arg) {
    *out = quav_step{};
    out->op = op;
    out->arg = arg;
}

}  // namespace

bool orven_quav_try_glued_prefix(const char* word, const char* prefix, quav_opcode opcode, int maximum,
                                 quav_step* out) {
    size_t n = std::strlen(prefix);
    if (std::strncmp(word, prefix, n) != 0) return false;
    long v = 0;
    // Example: "LBL12" fails because 12 > 9, while "STO19" gives OP_STO with argument 19.
    if (!digits_value(word + n, &v) || v > maximum) return false;
    set_step(out, opcode, static_cast<int>(v));
    return true;
}

bool orven_quav_parse_step_line(const char* line, quav_step* out, char* err) {
    err[0] = '\0';
    char buf[256];
    base::copy_bounded(buf, line ? line : "");
    // Everything after the first '#' is a comment. A line left empty returns false with an empty
    // message, which callers read as "no step".
    if (char* hash = std::strchr(buf, '#')) *hash = '\0';
    base::copy_bounded(buf, base::trim(buf));
    if (buf[0] == '\0') return false;

    char* words[kMaxWords];
    int count = 0;
    // Only the first eight words are split off; anything after them stays unread.
    for (char* p = buf; *p && count < kMaxWords;) {
        while (quav_is_blank(*p)) ++p;
        if (!*p) break;
        words[count++] = p;
        while (*p && !quav_is_blank(*p)) ++p;
        if (*p) *p++ = '\0';
    }
    int at = 0;
    // A leading step number counts only when another word follows, so a lone "12" parses as the
    // number 12.
    if (count >= 2 && is_step_number(words[0])) at = 1;
    const char* written = words[at];
    const char* arg_word = at + 1 < count ? words[at + 1] : nullptr;

    char word[64];
    base::copy_bounded(word, written);
    for (char* p = word; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));

    // Glued forms are tried only for a single word, so "STO 05" takes the table path and "STO05 X"
    // ends as an unknown step.
    if (!arg_word) {
        for (const glued_form& g : GLUED)
            if (orven_quav_try_glued_prefix(word, g.prefix, g.op, g.maximum, out)) return true;
    }
    const char* name = word;
    for (const quav_alias& a : ALIASES)
        if (std::strcmp(word, a.alias) == 0) name = a.name;

    const quav_op_info* info = orven_quav_op_by_name(name);
    // A table entry whose opcode is OP_NUM is not taken as a keyword; numbers go through the
    // strtod path below.
    if (info && info->op != quav_opcode::OP_NUM) {
        if (info->arg_kind == quav_arg_kind::ARG_NONE) {
            set_step(out, info->op, 0);
            return true;
        }
        if (!arg_word) {
            set_error(err, "Missing argument for ", word);
            return false;
        }
        const char* digits = arg_word;
        // A register argument may start with R, as in "STO R05"; a lone "R" is left as it is and
        // then fails the digit check.
        if (info->arg_kind == quav_arg_kind::ARG_REG && (digits[0] == 'R' || digits[0] == 'r') && digits[1] != '\0')
            ++digits;
        long v = 0;
        if (!digits_value(digits, &v)) {
            set_error(err, "Bad argument for ", word);
            return false;
        }
        if (info->arg_kind == quav_arg_kind::ARG_REG && v > 19) {
            set_error(err, "Register out of range", "");
            return false;
        }
        if (info->arg_kind != quav_arg_kind::ARG_REG && v > 9) {
            set_error(err, "Argument out of range", "");
            return false;
        }
        set_step(out, info->op, static_cast<int>(v));
        return true;
    }

    char* end = nullptr;
    // strtod reads the word in its original case and must consume all of it. The finiteness check
    // refuses "inf", "nan" and overflow such as "1e999".
    double v = std::strtod(written, &end);
    if (end == written || *end != '\0' || !std::isfinite(v)) {
        set_error(err, "Unknown step: ", written);
        return false;
    }
    set_step(out, quav_opcode::OP_NUM, 0);
    out->value = quav_nz(v);
    // The written text is kept, so saving reproduces "0.1" rather than its 17-digit form.
    base::copy_bounded(out->text, written);
    return true;
}

void orven_quav_format_step_line(const quav_step& step, char* buf, size_t size) {
    if (step.op == quav_opcode::OP_NUM) {
        char* end = nullptr;
        if (step.text[0] != '\0') {
            double back = std::strtod(step.text, &end);
            // The read-back value goes through quav_nz as the parser's did, so text and value are
            // compared the same way they were stored.
            if (end != step.text && *end == '\0' && quav_nz(back) == step.value) {
                std::snprintf(buf, size, "%s", step.text);
                return;
            }
        }
        // A non-finite number cannot be read back; it never comes from the
        // parser or the number field, so it stands for nothing.
        if (!std::isfinite(step.value))
            std::snprintf(buf, size, "NOP");
        else
            std::snprintf(buf, size, "%.17g", step.value);
        return;
    }
    const quav_op_info* info = orven_quav_op_by_code(step.op);
    // An opcode that is not in the table is written as NOP.
    if (!info) {
        std::snprintf(buf, size, "NOP");
    } else if (info->arg_kind == quav_arg_kind::ARG_REG) {
        // Register arguments are zero-padded to two digits, as in "STO 05"; other arguments are
        // written plainly, as in "LBL 3".
        std::snprintf(buf, size, "%s %02d", info->name, step.arg);
    } else if (info->arg_kind != quav_arg_kind::ARG_NONE) {
        std::snprintf(buf, size, "%s %d", info->name, step.arg);
    } else {
        std::snprintf(buf, size, "%s", info->name);
    }
}

}  // namespace quav
