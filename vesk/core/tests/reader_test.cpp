// The reader: number literals, symbols, strings and escapes, the quote
// prefix, and every syntax error with its position.
#include <gtest/gtest.h>

#include <cmath>

#include "vesk/core/reader.h"
#include "vesk/core/tests/vm_harness.h"

namespace vesk {
namespace {

using testing::error_of;

// Parses under the source name "<t>" and prints the result with repr_qform, so the top level
// itself shows as a bracketed form: an empty source gives "[]" and the source "[]" gives "[ [] ]".
std::string read(std::string_view src) { return repr_qform(parse_source(src, "<t>")); }

// Errors of the reader carry no call stack.
std::string parse_error(std::string_view src, const std::string& name = "<eval>") {
    // The lambda checks the trace while the error is still in hand, then rethrows it unchanged so
    // that error_of still receives it and returns its message.
    return error_of([&] {
        try {
            parse_source(src, name);
        } catch (const VeskError& e) {
            EXPECT_TRUE(e.trace.empty());
            throw;
        }
    });
}

// The kind and repr of what parse_number gives, or "none".
std::string number(std::string_view text) {
    // Prefixes the kind because the repr alone cannot tell an int from a double: "-0" gives "int
    // 0" while "-0.0" gives "double 0.0".
    auto v = parse_number(text);
    if (!v) return "none";
    return (v->kind() == Value::Int ? "int " : "double ") + repr_value(*v);
}

TEST(ParseNumber, Table) {
    // Surrounding whitespace is trimmed but inner whitespace fails. Leading zeros stay decimal
    // ("0755" is 755). A decimal past the int64 range falls back to a double: 9223372036854775808
    // is one above INT64_MAX. A hex or binary literal past that range gives none instead. Only the
    // negative side reaches INT64_MIN, as with -0x8000000000000000.
    struct Case {
        std::string text;
        const char* result;
    } cases[] = {
        {"1", "int 1"},
        {"-2", "int -2"},
        {"3.5", "double 3.5"},
        {"-0", "int 0"},
        {"0x1F", "int 31"},
        {"0X1f", "int 31"},
        {"-0x10", "int -16"},
        {"0b101", "int 5"},
        {"-0b101", "int -5"},
        {"0B0000000000000000000000000000000000000000000000000000000000000000011", "int 3"},
        {"1e3", "double 1000.0"},
        {".5", "double 0.5"},
        {"5.", "double 5.0"},
        {"-0.0", "double 0.0"},
        {"1E+2", "double 100.0"},
        {"2.5e-1", "double 0.25"},
        {"0755", "int 755"},
        {"9223372036854775807", "int 9223372036854775807"},
        {"9223372036854775808", "double 9.22337203685478e+18"},
        {"-9223372036854775808", "int -9223372036854775808"},
        {"-9223372036854775809", "double -9.22337203685478e+18"},
        {"99999999999999999999", "double 1e+20"},
        {"0x7FFFFFFFFFFFFFFF", "int 9223372036854775807"},
        {"0x8000000000000000", "none"},
        {"0xFFFFFFFFFFFFFFFF", "none"},
        {"0x10000000000000000", "none"},
        {"-0x8000000000000000", "int -9223372036854775808"},
        {"-0x8000000000000001", "none"},
        {"1e999", "double inf"},
        {"-1e999", "double -inf"},
        {"1e-999", "double 0.0"},
        {"0.0000000000000000000001e-400", "double 0.0"},
        {std::string(400, '9'), "double inf"},
        {std::string(400, '9') + "e-800", "double 0.0"},
        {"0." + std::string(400, '0') + "1e700", "double 1e+299"},
        {" 42 ", "int 42"},
        {"\t\n-7\r", "int -7"},
        {"4 2", "none"},
        {"", "none"},
        {"  ", "none"},
        {"inf", "none"},
        {"nan", "none"},
        {"+5", "none"},
        {"1e", "none"},
        {"1e+", "none"},
        {".", "none"},
        {"-.", "none"},
        {"-", "none"},
        {"--5", "none"},
        {"0x", "none"},
        {"0b", "none"},
        {"0x1g", "none"},
        {"0b102", "none"},
        {"1_000", "none"},
        {"1.5.3", "none"},
        {"1e5x", "none"},
        {"1.e5", "double 100000.0"},
        {"0x1.8", "none"},
    };
    // Streaming the text names the failing row, since every row shares this one assertion.
    for (const auto& c : cases) EXPECT_EQ(number(c.text), c.result) << c.text;
    // Repr prints negative zero as "0.0", so only signbit shows that "-0.0" keeps its sign.
    EXPECT_TRUE(std::signbit(get<double>(*parse_number("-0.0"))));
}

// The second argument marks a negative literal. It lets sixteen hex digits reach INT64_MIN, which
// the positive range cannot hold. Leading zeros never count toward overflow. Empty digits, or a
// digit outside the base such as '2' in base 2, give nullopt.
TEST(ParseIntDigits, Limits) {
    EXPECT_EQ(parse_int_digits("ff", false, 16), 255);
    EXPECT_EQ(parse_int_digits("8000000000000000", true, 16), INT64_MIN);
    EXPECT_EQ(parse_int_digits("8000000000000000", false, 16), std::nullopt);
    EXPECT_EQ(parse_int_digits("0000000000000000000001", false, 16), 1);
    EXPECT_EQ(parse_int_digits("", false, 16), std::nullopt);
    EXPECT_EQ(parse_int_digits("12", false, 2), std::nullopt);
}

TEST(Reader, Items) {
    struct Case {
        std::string src;
        const char* repr;
    } cases[] = {
        {"", "[]"},
        {"  # only a comment\n\t", "[]"},
        {"[]", "[ [] ]"},
        {"1 -2 3.5 -0 0x1F -0x10 0b101 1e3 .5 5.", "[ 1 -2 3.5 0 31 -16 5 1000.0 0.5 5.0 ]"},
        {"inf nan +5 1e 1e+ . - --5 0x 0x1g 1_000 1.5.3", "[ inf nan +5 1e 1e+ . - --5 0x 0x1g 1_000 1.5.3 ]"},
        {"foo[1 2]\"s\"bar", "[ foo [ 1 2 ] \"s\" bar ]"},
        {"abc#comment\ndef", "[ abc def ]"},
        {"don't x'", "[ don't x' ]"},
        {"'foo '[1 2] ''x '\"s\"", "[ ' foo ' [ 1 2 ] ' ' x ' \"s\" ]"},
        {"None", "[ None ]"},
        {"[[1] [2 [3]]]", "[ [ [ 1 ] [ 2 [ 3 ] ] ] ]"},
        {"\"a\\tb\"", "[ \"a\\tb\" ]"},
        {"\"\\x41\\u00e9\"", "[ \"A\xC3\xA9\" ]"},
        {"\"\\xC3\\xA9\"", "[ \"\xC3\xA9\" ]"},
        {"\"\\\" \\\\ \\b \\f \\n \\r \\s \\t\"", "[ \"\\\" \\\\ \\b \\f \\n \\r   \\t\" ]"},
        {"\"\\uD800\\uDC00\"", "[ \"\xED\xA0\x80\xED\xB0\x80\" ]"},
        {"\"line\none\"", "[ \"line\\none\" ]"},
        {"\x01\xFF", "[ \x01\xFF ]"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.src), c.repr) << c.src;
}

TEST(Reader, NulBytes) {
    // The raw-NUL source needs its explicit length 3, or the literal would end at the NUL. All
    // three spellings must yield a one-byte string holding zero.
    for (std::string src : {std::string("\"\\u0000\""), std::string("\"\\0\""), std::string("\"\0\"", 3)}) {
        QForm q = parse_source(src, "<t>");
        EXPECT_EQ(get<std::string>(q.at(0)), std::string("\0", 1));
    }
}

// Neither the top form nor a nested one gets an env from the reader. A symbol's hash equals
// Symbol::hash_of of its name.
TEST(Reader, NestedQFormsHaveNoEnv) {
    QForm q = parse_source("[1 [2]]", "<t>");
    EXPECT_EQ(q.env, nullptr);
    EXPECT_EQ(get<QForm>(q.at(0)).env, nullptr);
    EXPECT_EQ(get<Symbol>(parse_source("dup", "<t>").at(0)).hash, Symbol::hash_of("dup"));
}

TEST(Reader, Errors) {
    struct Case {
        std::string src;
        const char* message;
    } cases[] = {
        {"]", "Syntax error [<eval>:1:1]: unexpected ']'"},
        {"\"\xC3\xA9\" ]", "Syntax error [<eval>:1:6]: unexpected ']'"},
        {"[1 2", "Syntax error [<eval>:1:1]: unbalanced brackets (unclosed '[')"},
        {"[[1] 2", "Syntax error [<eval>:1:1]: unbalanced brackets (unclosed '[')"},
        {"[1 [2", "Syntax error [<eval>:1:4]: unbalanced brackets (unclosed '[')"},
        {"x\n  \"abc\ndef", "Syntax error [<eval>:2:3]: unterminated string literal"},
        {"\"abc\\x41", "Syntax error [<eval>:1:1]: unterminated string literal"},
        {"\"ab\\", "Syntax error [<eval>:1:4]: unterminated escape sequence in string literal"},
        {"\"\\x4\"", "Syntax error [<eval>:1:2]: invalid \\xHH escape sequence"},
        {"\"\\x4", "Syntax error [<eval>:1:2]: invalid \\xHH escape sequence"},
        {"\"\\xg0\"", "Syntax error [<eval>:1:2]: invalid \\xHH escape sequence"},
        {"\"\\u12\"", "Syntax error [<eval>:1:2]: invalid \\uHHHH escape sequence"},
        {"\"\\u12x4\"", "Syntax error [<eval>:1:2]: invalid \\uHHHH escape sequence"},
        {"\"\\q\"", "Syntax error [<eval>:1:2]: unknown escape sequence '\\q'"},
        {"\"\\'\"", "Syntax error [<eval>:1:2]: unknown escape sequence '\\''"},
        {"\"\\\n\"", "Syntax error [<eval>:1:2]: unknown escape sequence '\\\n'"},
        {"\"a\nb\\t\\x41c\\z\"", "Syntax error [<eval>:2:9]: unknown escape sequence '\\z'"},
        {"\"two\nlines\" ]", "Syntax error [<eval>:2:8]: unexpected ']'"},
        {"'", "Syntax error [<eval>:1:1]: expected token after \"'\""},
        {"a ' b", "Syntax error [<eval>:1:3]: expected token after \"'\""},
        {"['] ", "Syntax error [<eval>:1:2]: expected token after \"'\""},
        {"'#c", "Syntax error [<eval>:1:1]: expected token after \"'\""},
        {"# c\n\t\t]", "Syntax error [<eval>:2:3]: unexpected ']'"},
        {"abc#x ]\n]", "Syntax error [<eval>:2:1]: unexpected ']'"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.src), c.message) << c.src;
    // The name passed to parse_source replaces "<eval>" inside the brackets.
    EXPECT_EQ(parse_error("]", "lib/x.vsk"), "Syntax error [lib/x.vsk:1:1]: unexpected ']'");
}

TEST(Reader, DeepErrorsUnwindCleanly) {
    // A million open brackets still end in an ordinary syntax error, and the innermost one sits at
    // column 1000000.
    std::string src(1000000, '[');
    EXPECT_EQ(parse_error(src), "Syntax error [<eval>:1:1000000]: unbalanced brackets (unclosed '[')");
    // The 500000 balanced pairs close cleanly, so the extra ']' at column 1000001 is the first
    // error.
    std::string closed = std::string(500000, '[') + std::string(500000, ']') + "]";
    EXPECT_EQ(parse_error(closed), "Syntax error [<eval>:1:1000001]: unexpected ']'");
}

}  // namespace
}  // namespace vesk
