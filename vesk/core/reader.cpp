// The reader: one pass over the source bytes into nested Q-forms, with an
// explicit stack of open brackets so that nesting depth costs heap, not
// native stack. Also the number-literal recogniser shared by the number words.
#include "vesk/core/reader.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "vesk/core/utf8.h"

namespace vesk {

namespace {

// Whitespace is the space character plus the bytes 0x09 to 0x0D: tab, line feed, vertical tab,
// form feed and carriage return.
inline bool is_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// A single quote does not end a token, so a'b reads as one token. Only a quote at the start of a
// token is handled specially by parse_source.
inline bool is_token_end(unsigned char c) {
    return is_space(c) || c == '"' || c == '#' || c == '[' || c == ']';
}

inline int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// hex_value's -1 is below every base and passes through unchanged. For 'a' in base 2, the value 10
// is not below 2, so the result is -1.
inline int digit_value(unsigned char c, int base) {
    int d = hex_value(c);
    return d < base ? d : -1;
}

size_t count_digits(std::string_view s, size_t i) {
    size_t j = i;
    while (j < s.size() && is_digit(static_cast<unsigned char>(s[j]))) ++j;
    return j - i;
}

// from_chars leaves its output alone when the value is beyond a double's
// range. Such a literal is still a number: an infinity when its magnitude is
// huge, a zero when it is tiny. Which one follows from the decimal order of
// its first significant digit.
double out_of_range_value(std::string_view body, bool negative) {
    // Worked examples. For "1e400" the first nonzero digit is at index 0, there is no point so
    // int_digits = 1, order = 1, exp = 400, and 401 > 0 gives infinity. For "0.001e-400",
    // int_digits = 1, the '1' sits at index 3, order = -3 + 1 = -2, and -2 - 400 < 0 gives zero.
    int64_t int_digits = 0, order = 0;
    bool found = false;
    size_t i = 0;
    int64_t index = 0;  // position of the digit among all mantissa digits
    for (; i < body.size() && (is_digit(static_cast<unsigned char>(body[i])) || body[i] == '.'); ++i) {
        if (body[i] == '.') {
            int_digits = index;
            continue;
        }
        if (!found && body[i] != '0') {
            found = true;
            order = -index;  // corrected by int_digits below
        }
        ++index;
    }
    if (body.find('.') == std::string_view::npos) int_digits = index;
    order += int_digits;
    int64_t exp = 0;
    if (i < body.size()) {  // exponent
        ++i;
        bool exp_neg = false;
        if (body[i] == '+' || body[i] == '-') exp_neg = body[i++] == '-';
        for (; i < body.size(); ++i)
            if (exp < 1000000000000) exp = exp * 10 + (body[i] - '0');
        if (exp_neg) exp = -exp;
    }
    // When the mantissa has no nonzero digit (found stays false), the result is zero whatever the
    // exponent.
    double mag = found && order + exp > 0 ? HUGE_VAL : 0.0;
    return negative ? -mag : mag;
}

// The whole text (sign included) as a double; its grammar is checked already.
double to_double(std::string_view text, bool negative) {
    double d = 0;
    // text still carries any leading '-', which from_chars accepts. out_of_range_value gets the
    // body with the sign removed and applies the sign itself.
    auto r = std::from_chars(text.data(), text.data() + text.size(), d, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) return out_of_range_value(text.substr(negative ? 1 : 0), negative);
    return d;
}

// The decimal floating-point grammar: mantissa with at least one digit and
// at most one point, then an optional exponent with at least one digit.
bool is_decimal_float(std::string_view body) {
    // Examples: "1." and ".5" pass, while "." fails (no digits). "1e" fails (empty exponent),
    // "1e+5" passes, and "1.2.3" fails because i stops before n.
    size_t n = body.size();
    size_t int_len = count_digits(body, 0);
    size_t i = int_len, frac_len = 0;
    if (i < n && body[i] == '.') {
        frac_len = count_digits(body, i + 1);
        i += 1 + frac_len;
    }
    if (int_len + frac_len == 0) return false;
    if (i < n && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < n && (body[i] == '+' || body[i] == '-')) ++i;
        size_t exp_len = count_digits(body, i);
        if (exp_len == 0) return false;
        i += exp_len;
    }
    return i == n;
}

// Line and column of source positions; 64-bit so that huge inputs cannot
// overflow them, clamped when printed.
struct Pos {
    int64_t line = 1;
    int64_t col = 1;
};

int clamp_int(int64_t v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

[[noreturn]] void syntax_error(const std::string& source_name, Pos at, std::string_view text) {
    std::string msg = syntax_error_prefix(source_name, clamp_int(at.line), clamp_int(at.col));
    msg += text;
    throw VeskError(std::move(msg));
}

// One open bracket's collected elements, plus where it opened, for the unclosed-bracket error.
struct Level {
    ValueVector values;
    Pos open;
};

// Reads the string literal whose opening quote is at text[i]. Returns the
// index after the closing quote and moves pos past it.
size_t read_string(std::string_view text, size_t i, Pos& pos, const std::string& source_name, std::string& out) {
    // opening is kept so that an unterminated string is reported at its opening quote. at tracks
    // the current byte, starting just past the quote.
    const Pos opening = pos;
    Pos at{pos.line, pos.col + 1};
    const size_t n = text.size();
    ++i;
    for (;;) {
        // Copy a run of plain bytes at once.
        size_t run = i;
        // Newlines inside the literal advance the line and reset the column, so positions after a
        // multi-line string stay correct.
        while (i < n && text[i] != '"' && text[i] != '\\') {
            if (text[i] == '\n') {
                ++at.line;
                at.col = 1;
            } else {
                ++at.col;
            }
            ++i;
        }
        out.append(text.data() + run, i - run);
        if (i >= n) syntax_error(source_name, opening, "unterminated string literal");
        if (text[i] == '"') {
            // pos ends one column past the closing quote.
            pos = Pos{at.line, at.col + 1};
            return i + 1;
        }
        // An escape.
        if (i + 1 >= n) syntax_error(source_name, at, "unterminated escape sequence in string literal");
        unsigned char e = static_cast<unsigned char>(text[i + 1]);
        char simple = 0;
        switch (e) {
            case '"': simple = '"'; break;
            case '\\': simple = '\\'; break;
            case '0': simple = '\0'; break;
            case 'b': simple = '\b'; break;
            case 'f': simple = '\f'; break;
            case 'n': simple = '\n'; break;
            case 'r': simple = '\r'; break;
            case 's': simple = ' '; break;
            case 't': simple = '\t'; break;
            case 'x':
            case 'u': {
                size_t digits = e == 'x' ? 2 : 4;
                uint32_t v = 0;
                // Since i + 1 < n here, n - (i + 2) cannot wrap. The check ensures all 2 or 4 hex
                // digits exist before they are read.
                bool ok = n - (i + 2) >= digits;
                for (size_t k = 0; ok && k < digits; ++k) {
                    int d = hex_value(static_cast<unsigned char>(text[i + 2 + k]));
                    if (d < 0) ok = false;
                    v = v * 16 + static_cast<uint32_t>(d);
                }
                if (!ok)
                    syntax_error(source_name, at,
                                 e == 'x' ? "invalid \\xHH escape sequence" : "invalid \\uHHHH escape sequence");
                if (e == 'x')
                    out += static_cast<char>(v);
                else
                    out += encode_utf8(v);
                i += 2 + digits;
                at.col += static_cast<int64_t>(2 + digits);
                continue;
            }
            default: {
                std::string msg = "unknown escape sequence '\\";
                msg += static_cast<char>(e);
                msg += '\'';
                syntax_error(source_name, at, msg);
            }
        }
        out += simple;
        i += 2;
        at.col += 2;
    }
}

}  // namespace

// Produces, for example, "Syntax error [main.vsk:3:7]: ", with the message appended by
// syntax_error.
std::string syntax_error_prefix(const std::string& source_name, int line, int column) {
    std::string s = "Syntax error [";
    s += source_name;
    s += ':';
    s += std::to_string(line);
    s += ':';
    s += std::to_string(column);
    s += "]: ";
    return s;
}

std::optional<int64_t> parse_int_digits(std::string_view digits, bool negative, int base) {
    // Empty digits, or a base outside 2 to 16, are rejected rather than read as zero.
    if (digits.empty() || base < 2 || base > 16) return std::nullopt;
    uint64_t mag = 0;
    const uint64_t limit = UINT64_MAX / static_cast<uint64_t>(base);
    for (unsigned char c : digits) {
        int d = digit_value(c, base);
        if (d < 0) return std::nullopt;
        // mag above UINT64_MAX / base would overflow on multiplying. The next test catches
        // overflow from adding d, so the whole magnitude is exact in uint64.
        if (mag > limit) return std::nullopt;
        uint64_t next = mag * static_cast<uint64_t>(base);
        if (next > UINT64_MAX - static_cast<uint64_t>(d)) return std::nullopt;
        mag = next + static_cast<uint64_t>(d);
    }
    constexpr uint64_t two63 = uint64_t{1} << 63;
    if (!negative) {
        // A positive value must be below 2^63. A negative one may reach exactly 2^63, for example
        // "-0x8000000000000000", which is returned as INT64_MIN because negating 2^63 as int64 is
        // out of range.
        if (mag >= two63) return std::nullopt;
        return static_cast<int64_t>(mag);
    }
    if (mag > two63) return std::nullopt;
    if (mag == two63) return INT64_MIN;
    return -static_cast<int64_t>(mag);
}

std::optional<Value> parse_number(std::string_view text) {
    while (!text.empty() && is_space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && is_space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    bool negative = text[0] == '-';
    std::string_view body = text.substr(negative ? 1 : 0);
    if (body.empty()) return std::nullopt;
    unsigned char first = static_cast<unsigned char>(body[0]);
    if (!is_digit(first) && first != '.') return std::nullopt;  // most tokens are words

    // The size of at least 3 keeps "0x" and "0b" alone out of this branch. Those then fail the
    // float grammar and become symbols. Prefixed literals never fall back to double: overflow
    // returns nullopt.
    if (body.size() >= 3 && first == '0') {
        char p = body[1];
        int base = (p == 'x' || p == 'X') ? 16 : (p == 'b' || p == 'B') ? 2 : 0;
        if (base) {
            auto r = parse_int_digits(body.substr(2), negative, base);
            if (!r) return std::nullopt;
            return std::make_optional<Value>(*r);
        }
    }

    size_t int_len = count_digits(body, 0);
    // All digits: 2^63 - 1 stays an integer, 9223372036854775808 becomes a double, and
    // -9223372036854775808 becomes INT64_MIN. Anything past UINT64_MAX also becomes a double.
    if (int_len == body.size()) {
        uint64_t mag = 0;
        bool overflow = false;
        for (unsigned char c : body) {
            uint64_t d = c - '0';
            // This tests mag * 10 + d <= UINT64_MAX without computing the product.
            if (mag > (UINT64_MAX - d) / 10) {
                overflow = true;
                break;
            }
            mag = mag * 10 + d;
        }
        constexpr uint64_t two63 = uint64_t{1} << 63;
        if (!overflow) {
            if (!negative && mag < two63) return std::make_optional<Value>(static_cast<int64_t>(mag));
            if (negative && mag < two63) return std::make_optional<Value>(-static_cast<int64_t>(mag));
            if (negative && mag == two63) return std::make_optional<Value>(int64_t{INT64_MIN});
        }
        return std::make_optional<Value>(to_double(text, negative));
    }

    // Tokens such as "1.5x" or "1e" fail here and are read as symbols. A lone "-" never got this
    // far, because its body is empty.
    if (!is_decimal_float(body)) return std::nullopt;
    return std::make_optional<Value>(to_double(text, negative));
}

QForm parse_source(std::string_view text, const std::string& source_name, NameIds ids) {
    // levels[0] is the top level and is never closed. cur always points into levels.back().values.
    std::vector<Level> levels(1);
    ValueVector* cur = &levels.back().values;
    Pos pos;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\n':
                ++pos.line;
                pos.col = 1;
                ++i;
                break;
            case ' ':
            case '\t':
            case '\v':
            case '\f':
            case '\r':
                ++pos.col;
                ++i;
                break;
            case '#': {
                // The newline is left for the next iteration, so the line count still advances
                // after a comment.
                size_t j = text.find('\n', i);
                if (j == std::string_view::npos) j = n;
                pos.col += static_cast<int64_t>(j - i);
                i = j;
                break;
            }
            case '[':
                levels.push_back(Level{{}, pos});
                // push_back may reallocate levels, so cur must be re-pointed after it.
                cur = &levels.back().values;
                ++pos.col;
                ++i;
                break;
            case ']': {
                if (levels.size() == 1) syntax_error(source_name, pos, "unexpected ']'");
                // The element vector is moved out before pop_back destroys its Level, and is then
                // appended to the parent as one Q-form.
                QForm q = QForm::from_vector(std::move(levels.back().values));
                levels.pop_back();
                cur = &levels.back().values;
                cur->emplace_back(std::move(q));
                ++pos.col;
                ++i;
                break;
            }
            case '"': {
                std::string s;
                i = read_string(text, i, pos, source_name, s);
                cur->emplace_back(std::move(s));
                break;
            }
            case '\'': {
                // The quote becomes its own "'" symbol, and the token after it is read on the next
                // iteration. It may not be followed by end of text, whitespace, a comment or ']'.
                if (i + 1 >= n) syntax_error(source_name, pos, "expected token after \"'\"");
                unsigned char next = static_cast<unsigned char>(text[i + 1]);
                if (is_space(next) || next == '#' || next == ']')
                    syntax_error(source_name, pos, "expected token after \"'\"");
                cur->emplace_back(Symbol("'"));
                ++pos.col;
                ++i;
                break;
            }
            default: {
                size_t j = i + 1;
                while (j < n && !is_token_end(static_cast<unsigned char>(text[j]))) ++j;
                std::string_view tok = text.substr(i, j - i);
                if (auto num = parse_number(tok))
                    cur->push_back(std::move(*num));
                else
                    cur->emplace_back(ids == NameIds::Intern ? Symbol(std::string(tok))
                                                             : Symbol::from_data(std::string(tok)));
                // Columns count bytes, so a multi-byte UTF-8 character advances the column by
                // several.
                pos.col += static_cast<int64_t>(j - i);
                i = j;
                break;
            }
        }
    }
    // The error points at the innermost bracket still open.
    if (levels.size() > 1) syntax_error(source_name, levels.back().open, "unbalanced brackets (unclosed '[')");
    return QForm::from_vector(std::move(levels.front().values));
}

}  // namespace vesk
