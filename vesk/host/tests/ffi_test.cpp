// The C foreign-function interface: signatures, libraries and symbols, calls
// into libc, libm and a small test library, buffers and raw memory, and
// callbacks, through the words and through the classes beneath them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "vesk/host/ffi/buffer_handle.h"
#include "vesk/host/ffi/ffi_type.h"
#include "vesk/host/tests/host_harness.h"

namespace vesk {
namespace {

using testing::run_vesk;

// One table row. stack is compared only when error is empty.
struct Case {
    std::string source;
    std::string stack;  // expected stack when error is empty
    std::string error;
};

// Runs the source on a fresh harness VM. The source text is streamed with each failure so the
// failing row can be identified.
void check(const Case& c) {
    const auto r = run_vesk(c.source);
    EXPECT_EQ(r.error, c.error) << c.source;
    if (c.error.empty()) {
        EXPECT_EQ(r.joined(), c.stack) << c.source;
    }
}

// Source that pushes the handle of the test library.
std::string testlib() { return std::string("\"") + VESK_FFI_TESTLIB + "\" dlopen"; }
// Pushes the test library handle, then the symbol handle that dlsym looks up in it.
std::string fn(const std::string& name) { return testlib() + " \"" + name + "\" dlsym"; }

TEST(FfiSignature, ErrorTexts) {
    // Each row pairs a signature with its exact error text. A signature is "args:ret", ';' splits
    // fixed from variadic arguments, and braces enclose a structure.
    const std::pair<std::string, std::string> cases[] = {
        {"", "invalid FFI signature '' (expected \"args:ret\")"},
        {"ii", "invalid FFI signature 'ii' (expected \"args:ret\")"},
        {"i:i:i", "invalid FFI signature 'i:i:i' (expected \"args:ret\")"},
        {"v:i", "invalid FFI type 'v' in signature 'v:i'"},
        {"i:", "missing FFI return type in signature 'i:'"},
        {"i:vv", "trailing characters in FFI return type in signature 'i:vv'"},
        {"i:ii", "trailing characters in FFI return type in signature 'i:ii'"},
        {"i;i;i:v", "multiple ';' in FFI signature 'i;i;i:v'"},
        {"{}:v", "empty struct '{}' in FFI signature '{}:v'"},
        {"{ii:v", "invalid FFI type ':' in signature '{ii:v'"},
        {":{ii", "unclosed '{' in FFI signature ':{ii'"},
        {"i i:v", "invalid FFI type ' ' in signature 'i i:v'"},
        {"S:v", "invalid FFI type 'S' in signature 'S:v'"},
        {"}:v", "invalid FFI type '}' in signature '}:v'"},
    };
    // Each signature must throw; reaching ADD_FAILURE means it was accepted.
    for (const auto& [sig, msg] : cases) {
        try {
            parse_ffi_signature(sig);
            ADD_FAILURE() << "no error for " << sig;
        } catch (const VeskError& e) {
            EXPECT_EQ(e.message, msg);
        }
    }
    // The word reports the same text.
    check({"1 2 \"i i:v\" dlcall", "", "invalid FFI type ' ' in signature 'i i:v'"});
}

TEST(FfiSignature, Shapes) {
    // No arguments and a void return.
    const FfiSignature none = parse_ffi_signature(":v");
    EXPECT_TRUE(none.args.empty());
    EXPECT_EQ(none.ret.kind, 'v');
    // One fixed pointer followed by ';' with no variadic types: still variadic.
    const FfiSignature v1 = parse_ffi_signature("p;:i");
    EXPECT_TRUE(v1.variadic);
    EXPECT_EQ(v1.fixed_count, 1u);
    EXPECT_EQ(v1.args.size(), 1u);
    // ';' first: zero fixed arguments, with both types counted in args.
    const FfiSignature v0 = parse_ffi_signature(";id:i");
    EXPECT_TRUE(v0.variadic);
    EXPECT_EQ(v0.fixed_count, 0u);
    EXPECT_EQ(v0.args.size(), 2u);
    // Without ';', every argument is fixed.
    EXPECT_EQ(parse_ffi_signature("ii:i").fixed_count, 2u);
}

TEST(FfiSignature, StructLayout) {
    struct Layout {
        std::string type;
        size_t size, align;
    };
    // C layout rules: {bi} puts i at offset 4 (size 8). {id} puts d at offset 8 (size 16). {{bd}b}
    // is a 16-byte inner structure plus one byte, padded to 8 (size 24). {bbb} needs no padding
    // (size 3, align 1).
    const Layout cases[] = {{"{bi}", 8, 4}, {"{id}", 16, 8}, {"{{bd}b}", 24, 8}, {"{bbb}", 3, 1}};
    for (const auto& c : cases) {
        size_t pos = 0;
        const FfiType t = parse_ffi_type(c.type, pos);
        // The parser advances pos past the whole text and stops there.
        EXPECT_EQ(pos, c.type.size());
        EXPECT_EQ(t.kind, 'S');
        EXPECT_EQ(t.size, c.size) << c.type;
        EXPECT_EQ(t.align, c.align) << c.type;
    }
    size_t pos = 0;
    EXPECT_THROW(parse_ffi_type("", pos), VeskError);
    EXPECT_EQ(ffi_scalar_size('b'), 1u);
    EXPECT_EQ(ffi_scalar_size('s'), 8u);
    try {
        ffi_scalar_size('q');
        ADD_FAILURE();
    } catch (const VeskError& e) {
        EXPECT_EQ(e.message, "invalid FFI scalar type: 'q'");
    }
}

// Each level of a structure is one more native recursion; past the limit a
// signature is a bad one like any other, whichever word parses it.
TEST(FfiSignature, NestingLimit) {
    auto nested = [](size_t depth) { return std::string(depth, '{') + "i" + std::string(depth, '}'); };
    // Sixty-four levels are accepted; the structure wrapping one int keeps the int's size.
    EXPECT_EQ(parse_ffi_signature(nested(64) + ":v").args.at(0).size, 4u);
    for (const size_t depth : {size_t{65}, size_t{50000}}) {
        const std::string sig = nested(depth) + ":i";
        const std::string message = "FFI structures nested too deeply in signature '" + sig + "'";
        const std::pair<std::string, std::string> uses[] = {
            {"8 cbuf \"\" dlopen \"abs\" dlsym", "dlcall"}, {"[ ]", "dlcb"}};
        for (const auto& [args, word] : uses) {
            // try catches the error, and "on" runs afterwards. The message and "on" are the only
            // values left, which shows the rejection happens during parsing, before any call.
            const auto r = run_vesk("[ " + args + " \"" + sig + "\" " + word + " ] [ ] try \"on\"");
            EXPECT_EQ(r.error, "") << depth << " " << word;
            EXPECT_EQ(r.stack, (std::vector<std::string>{"\"" + message + "\"", "\"on\""})) << depth << " " << word;
        }
    }
}

TEST(FfiBuffer, Construction) {
    // Even a zero-size buffer owns one zero byte, so data() is never null.
    BufferHandle empty(size_t{0});
    EXPECT_EQ(empty.size, 0u);
    ASSERT_EQ(empty.bytes.size(), 1u);
    EXPECT_EQ(empty.bytes[0], 0);
    EXPECT_NE(empty.data(), nullptr);
    BufferHandle abc(std::vector<uint8_t>{'a', 'b', 'c'});
    EXPECT_EQ(abc.size, 3u);
    // One extra zero byte follows the contents, and it is not counted in size.
    EXPECT_EQ(abc.bytes, (std::vector<uint8_t>{'a', 'b', 'c', 0}));
    EXPECT_FALSE(abc.is_closed());
    // Closing a buffer does not mark it closed.
    abc.close();
    EXPECT_FALSE(abc.is_closed());
    // Each stream operation on a buffer throws the same message.
    for (auto op : {0, 1, 2, 3}) {
        try {
            uint8_t byte = 0;
            if (op == 0) abc.read();
            if (op == 1) abc.readl();
            if (op == 2) abc.readn(1);
            if (op == 3) abc.write(&byte, 1);
            ADD_FAILURE() << op;
        } catch (const VeskError& e) {
            EXPECT_EQ(e.message, "not a stream handle");
        }
    }
}

TEST(FfiCall, LibcAndLibm) {
    // Both library forms are spliced into the sources below.
    const std::string libc = "\"\" dlopen";
    const std::string libm = "\"libm.so.6\" dlopen";
    // Calls into libc and libm with each argument shape, plus the error each misuse raises. The
    // last row shows that a None path opens a library whose symbol addresses are non-zero.
    const Case cases[] = {
        {"\"hello\" " + libc + " \"strlen\" dlsym \"s:l\" dlcall", "5", ""},
        {"-42 " + libc + " \"abs\" dlsym \"i:i\" dlcall", "42", ""},
        {"2.25 " + libm + " \"sqrt\" dlsym \"d:d\" dlcall", "1.5", ""},
        // A symbol name may be a symbol; an integer address works as well.
        {"-7 " + libc + " 'abs dlsym caddr \"i:i\" dlcall", "7", ""},
        {"\"/no/such/lib.so\" dlopen", "",
         "dlopen('/no/such/lib.so') failed: /no/such/lib.so: cannot open shared object file: No such file or directory"},
        {"5 dlopen", "", "dlopen expects library path string or None"},
        {"5 \"abs\" dlsym", "", "expected dlsym, got type 0"},
        {"0 cbuf \"abs\" dlsym", "", "dlsym expects a library handle"},
        {libc + " 5 dlsym", "", "dlsym expects symbol or string word name"},
        {"1 0 \"i:i\" dlcall", "", "dlcall on null function address"},
        {"1 2.5 \"i:i\" dlcall", "", "dlcall expects symbol handle or integer function address"},
        {"1 0 cbuf \"i:i\" dlcall", "", "dlcall expects symbol handle or address"},
        {"1 " + libc + " \"abs\" dlsym 5 \"i:i\" dlcall", "", "expected dlcall, got type 5"},
        {libc + " \"abs\" dlsym \"i:i\" dlcall", "", "stack underflow"},
        {"\"x\" " + libc + " \"abs\" dlsym \"i:i\" dlcall", "", "expected dlcall, got type 1"},
        {"0 cstr dlopen \"abs\" dlsym caddr 0 =", "0", ""},
    };
    // Every row runs on its own VM.
    for (const auto& c : cases) check(c);
    // The loader's own text follows the name of the library.
    const auto r = run_vesk("0 cstr dlopen \"no_such_symbol_x\" dlsym");
    // rfind at position 0 checks a prefix: the library shows as <self> and is followed by the
    // loader's own text.
    EXPECT_EQ(r.error.rfind("dlsym: symbol 'no_such_symbol_x' not found in <self>: ", 0), 0u) << r.error;
    EXPECT_NE(r.error.find("undefined symbol: no_such_symbol_x"), std::string::npos) << r.error;
}

TEST(FfiCall, Variadic) {
    // One fixed pointer and size, a format, then a double and an int that C
    // receives through the variadic convention.
    check({"32 cbuf dup 32 \"%.2f|%d|%c\" 3.14159 7 65 \"\" dlopen \"snprintf\" dlsym "
           "\"pls;dib:i\" dlcall swap cstr",
           "8 \"3.14|7|A\"", ""});
    // A float given after ';' travels as a double.
    check({"32 cbuf dup 32 \"%.1f\" 2.5 \"\" dlopen \"snprintf\" dlsym \"pls;f:i\" dlcall drop cstr",
           "\"2.5\"", ""});
}

TEST(FfiCall, ScalarConversions) {
    // 300 passed as 'b' keeps its low byte: 300 − 256 = 44. 4294967295 passed as 'i' reads back as
    // -1. The same all-ones result reads as -1 or 4294967295 depending on 'i' or 'u'. An integer
    // passed as 'f' arrives as 3.0. A null 's' result is None. A ':v' return pushes nothing.
    const Case cases[] = {
        {"300 " + fn("vt_byte_arg") + " \"b:l\" dlcall", "44", ""},
        {"4294967295 " + fn("vt_int_arg") + " \"i:l\" dlcall", "-1", ""},
        {fn("vt_all_ones") + " \":i\" dlcall", "-1", ""},
        {fn("vt_all_ones") + " \":u\" dlcall", "4294967295", ""},
        {"1.5 " + fn("vt_float_arg") + " \"f:d\" dlcall", "1.5", ""},
        {"3 " + fn("vt_float_arg") + " \"f:d\" dlcall", "3.0", ""},
        {fn("vt_null_str") + " \":s\" dlcall", "None", ""},
        {fn("vt_all_ones") + " \":v\" dlcall", "", ""},
        {"1e300 " + fn("vt_int_arg") + " \"i:l\" dlcall", "", "numeric overflow converting to integer in dlcall"},
        {"[ ] " + fn("vt_int_arg") + " \"p:l\" dlcall", "", "dlcall: expected pointer, buffer, string, integer, or None"},
        {"[ ] " + fn("vt_int_arg") + " \"s:l\" dlcall", "",
         "dlcall 's' argument expects string, buffer, None, or integer address"},
    };
    // Every row runs on its own VM.
    for (const auto& c : cases) check(c);
}

TEST(FfiCall, StructsByValue) {
    // A '{ii}' argument is taken from a buffer's first 8 bytes, so 7 bytes are too few and extra
    // bytes are ignored. A '{ii}' result comes back as a buffer. An integer address is read from,
    // but 0 is refused.
    const Case cases[] = {
        {"[ 1 0 0 0 2 0 0 0 ] cbuf " + fn("vt_pair_swap") + " \"{ii}:{ii}\" dlcall 0 8 cread",
         "[ 2 0 0 0 1 0 0 0 ]", ""},
        // A larger buffer passes its first bytes.
        {"[ 1 0 0 0 2 0 0 0 9 9 ] cbuf " + fn("vt_pair_sum") + " \"{ii}:i\" dlcall", "3", ""},
        {"[ 1 0 0 0 2 0 0 ] cbuf " + fn("vt_pair_sum") + " \"{ii}:i\" dlcall", "", "dlcall struct buffer too small"},
        {"0 " + fn("vt_pair_sum") + " \"{ii}:i\" dlcall", "", "dlcall struct argument on null pointer"},
        {"\"\" dlopen " + fn("vt_pair_sum") + " \"{ii}:i\" dlcall", "",
         "dlcall struct argument expects buffer handle or integer address"},
        {"\"abcdefgh\" " + fn("vt_pair_sum") + " \"{ii}:i\" dlcall", "",
         "dlcall struct argument expects buffer handle or non-null integer address"},
        // An integer address is copied from.
        {"[ 3 0 0 0 4 0 0 0 ] cbuf dup caddr " + fn("vt_pair_sum") + " \"{ii}:i\" dlcall swap drop", "7", ""},
    };
    // Every row runs on its own VM.
    for (const auto& c : cases) check(c);
    // Three bytes come back in a whole register: the result storage must
    // hold it (AddressSanitizer watches), the buffer has the structure's size.
    const auto rgb = run_vesk("1 2 3 " + fn("vt_rgb_make") + " \"iii:{bbb}\" dlcall dup 0 3 cread swap 0 4 cread");
    // The failing 4-byte cread stops evaluation, so only the 3-byte read is left on the stack.
    EXPECT_EQ(rgb.error, "cread out of bounds on buffer");
    EXPECT_EQ(rgb.joined(), "[ 1 2 3 ]");
    // Doubles, by value both ways, and a structure returned in memory.
    check({"16 cbuf dup dup 1.5 swap 0 \"d\" cpoke -2 swap 8 \"d\" cpoke 2 " + fn("vt_vec_scale") +
               " \"{dd}d:{dd}\" dlcall dup 0 \"d\" cpeek swap 8 \"d\" cpeek",
           "3.0 -4.0", ""});
    // A 32-byte four-double structure is returned, then passed straight into a second call.
    check({"1 " + fn("vt_big_make") + " \"d:{dddd}\" dlcall " + fn("vt_big_sum") + " \"{dddd}:d\" dlcall",
           "10.0", ""});
}

TEST(FfiCall, ClosedLibrary) {
    // The symbol is looked up while the library is open; the call after close is what fails.
    check({testlib() + " dup \"vt_all_ones\" dlsym swap close \":u\" dlcall", "",
           "dlcall on symbol 'vt_all_ones' of closed library"});
    // Closing twice is allowed, but a later dlsym is refused.
    check({testlib() + " dup close dup close \"vt_all_ones\" dlsym", "", "dlsym on closed library handle"});
    // A closed library reports address 0.
    check({testlib() + " dup close caddr", "0", ""});
}

TEST(FfiBufferWords, Table) {
    // Buffer and raw-address words. Values are stored by their low byte: -1 and 256 become 255 and
    // 0, and 511 becomes 255. cstr stops at the first zero byte. On a buffer, 'q' fails as an
    // invalid scalar, but on an address it fails as an invalid cpoke type. For 's', a 4-byte
    // buffer reports out of bounds while an 8-byte one reports the type, so the bounds check uses
    // the type's size first.
    const Case cases[] = {
        {"0 cbuf cstr", "\"\"", ""},
        {"0 cbuf caddr 0 =", "0", ""},
        {"0 cbuf 0 0 cread", "[]", ""},
        {"0 cbuf 0 1 cread", "", "cread out of bounds on buffer"},
        {"-1 cbuf", "", "cbuf negative size"},
        {"2.0 cbuf", "", "cbuf expects byte size integer, string, or byte Q-form"},
        {"[ 1 \"x\" ] cbuf", "", "expected cbuf, got type 1"},
        {"\"abc\" cbuf cstr", "\"abc\"", ""},
        {"[ 97 98 0 99 ] cbuf cstr", "\"ab\"", ""},
        {"[ -1 256 ] cbuf 0 2 cread", "[ 255 0 ]", ""},
        {"8 cbuf 4 \"l\" cpeek", "", "cpeek out of bounds on buffer"},
        {"[ 1 2 3 4 255 255 255 255 ] cbuf 4 \"i\" cpeek", "-1", ""},
        {"[ 1 2 3 4 255 255 255 255 ] cbuf 4 \"u\" cpeek", "4294967295", ""},
        {"8 cbuf 8 [ ] cwrite", "", ""},
        {"8 cbuf 9 [ ] cwrite", "", "cwrite out of bounds on buffer"},
        {"8 cbuf 6 \"abc\" cwrite", "", "cwrite out of bounds on buffer"},
        {"8 cbuf -1 \"a\" cwrite", "", "cwrite negative offset"},
        {"8 cbuf 0 5 cwrite", "", "cwrite expects string or byte Q-form"},
        {"8 cbuf -1 0 cread", "", "cread negative offset or length"},
        {"8 cbuf 0 -1 cread", "", "cread negative offset or length"},
        {"8 cbuf 9 0 cread", "", "cread out of bounds on buffer"},
        {"1 8 cbuf 0 \"q\" cpoke", "", "invalid FFI scalar type: 'q'"},
        {"1 1234 0 \"q\" cpoke", "", "invalid cpoke type: 'q'"},
        {"1 8 cbuf 0 \"s\" cpoke", "", "invalid cpoke type: 's'"},
        {"1 4 cbuf 0 \"s\" cpoke", "", "cpoke out of bounds on buffer"},
        {"1 0 0 \"i\" cpoke", "", "cpoke on null pointer"},
        {"8 cbuf 0 \"ii\" cpeek", "", "cpeek expects non-negative offset and 1-char type code"},
        {"8 cbuf -1 \"i\" cpeek", "", "cpeek expects non-negative offset and 1-char type code"},
        {"1 8 cbuf -1 \"i\" cpoke", "", "cpoke expects non-negative offset and 1-char type code"},
        {"8 cbuf 0 \"s\" cpeek", "", "invalid cpeek type: 's'"},
        {"1234 0 \"q\" cpeek", "", "invalid cpeek type: 'q'"},
        {"\"x\" 8 cbuf 0 \"i\" cpoke", "", "expected cpoke, got type 1"},
        {"[ ] 8 cbuf 0 \"p\" cpoke", "", "cpoke: expected pointer, buffer, string, integer, or None"},
        {"8 cbuf dup dup 511 swap 0 \"b\" cpoke 0 \"b\" cpeek swap 0 1 cread", "255 [ 255 ]", ""},
        {"8 cbuf dup 1.5 swap 2 \"f\" cpoke 2 \"f\" cpeek", "1.5", ""},
        {"8 cbuf dup -5 swap 0 \"l\" cpoke 0 \"l\" cpeek", "-5", ""},
        {"0 0 0 cread", "", "cread on null pointer"},
        {"0 0 \"a\" cwrite", "", "cwrite on null pointer"},
        {"0 0 \"i\" cpeek", "", "cpeek on null pointer"},
        {"\"s\" 0 0 cread", "", "cread expects buffer handle or integer address"},
        {"\"\" dlopen 0 \"x\" cwrite", "", "cwrite expects buffer handle or integer address"},
        {"\"\" dlopen 0 \"i\" cpeek", "", "cpeek expects buffer handle or integer address"},
        {"1 \"\" dlopen 0 \"i\" cpoke", "", "cpoke expects buffer handle or integer address"},
        {"0 cstr", "None", ""},
        {"0 cstr cstr", "None", ""},
        {"\"\" dlopen cstr", "", "cstr expects buffer handle or integer address"},
        {"\"x\" cstr", "", "cstr expects buffer handle, integer address, or None"},
        {"0 cstr caddr", "0", ""},
        {"5 caddr", "5", ""},
        {"\"x\" caddr", "", "caddr expects FFI handle, integer, or None"},
        {"2.0 caddr", "", "caddr expects FFI handle, integer, or None"},
        // Raw addresses: a buffer's bytes written and read through its address.
        {"\"abcd\" cbuf dup caddr dup 1 \"XY\" cwrite 0 4 cread swap cstr", "[ 97 88 89 100 ] \"aXYd\"", ""},
    };
    // Every row runs on its own VM.
    for (const auto& c : cases) check(c);
}

// The comparator of qsort: reads two ints through their addresses.
const char* const kCompare = "[ 0 \"i\" cpeek swap 0 \"i\" cpeek swap - ] \"pp:i\" dlcb";
// The ints 5, 3, 9 and 1, four bytes each, lowest byte first.
const char* const kInts = "[ 5 0 0 0 3 0 0 0 9 0 0 0 1 0 0 0 ] cbuf";

TEST(FfiCallback, Qsort) {
    // dup keeps the buffer on the stack for the cread. The arguments are count 4 and element size
    // 4.
    check({std::string(kInts) + " dup 4 4 " + kCompare +
               " \"\" dlopen \"qsort\" dlsym \"pllp:v\" dlcall 0 16 cread",
           "[ 1 0 0 0 3 0 0 0 5 0 0 0 9 0 0 0 ]", ""});
}

TEST(FfiCallback, ErrorComesBackOutOfDlcall) {
    // The first failing call parks its error; qsort sees zeros, later calls
    // do not run, and dlcall raises the error with nothing pushed.
    const auto r = run_vesk("100 " + std::string(kInts) +
                            " 4 4 [ drop drop \"boom\" throw ] \"pp:i\" dlcb"
                            " \"\" dlopen \"qsort\" dlsym \"pllp:v\" dlcall");
    EXPECT_EQ(r.error, "boom");
    EXPECT_EQ(r.joined(), "100");
    const Case cases[] = {
        {"[ + ] \"ii:i\" dlcb 2 3 " + fn("vt_call_ii") + " \"pii:i\" dlcall", "5", ""},
        {"[ \"x\" ] \"ii:i\" dlcb 2 3 " + fn("vt_call_ii") + " \"pii:i\" dlcall", "", "expected dlcb, got type 1"},
        // What the callable does not consume stays on the stack.
        {"[ ] \"ii:i\" dlcb 2 3 " + fn("vt_call_ii") + " \"pii:i\" dlcall", "2 3", ""},
        {"[ drop drop ] \"ii:i\" dlcb 2 3 " + fn("vt_call_ii") + " \"pii:i\" dlcall", "", "stack underflow"},
        {"[ 42 ] \":s\" dlcb " + fn("vt_call_str_len") + " \"p:l\" dlcall", "2", ""},
        {"[ 0 cstr ] \":s\" dlcb " + fn("vt_call_str_len") + " \"p:l\" dlcall", "-1", ""},
        {"\"2 *\" \"d:d\" dlcb 1.25 " + fn("vt_call_dd") + " \"pd:d\" dlcall", "2.5", ""},
        {"[ [ ] ] \"d:p\" dlcb 1.25 " + fn("vt_call_dd") + " \"pd:d\" dlcall", "",
         "dlcb: expected pointer, buffer, string, integer, or None"},
        {"5 \"i:i\" dlcb", "", "dlcb expects Q-form, symbol, or code string callback"},
        {"5 \"x\" dlcb", "", "dlcb expects Q-form, symbol, or code string callback"},
        {"[ ] 5 dlcb", "", "expected dlcb, got type 0"},
        {"[ ] \"i;{i}:v\" dlcb", "", "dlcb does not support variadic callbacks"},
        {"[ ] \"{ii}:v\" dlcb", "", "dlcb does not support by-value struct arguments"},
        {"[ ] \":{ii}\" dlcb", "", "dlcb does not support by-value struct returns"},
        {"[ ] \"i:\" dlcb", "", "missing FFI return type in signature 'i:'"},
        {"[ ] \"i:i\" dlcb dup close dup close caddr", "0", ""},
    };
    // Every row runs on its own VM.
    for (const auto& c : cases) check(c);
}

TEST(FfiCallback, VoidResultKeepsValues) {
    // With a void return, nothing is taken back, so 7 and 8 stay.
    check({"[ drop drop 7 8 ] \"ii:v\" dlcb 2 3 " + fn("vt_call_ii") + " \"pii:v\" dlcall", "7 8", ""});
}

TEST(FfiCallback, ClosesItself) {
    // The first call closes the handle under itself; the second call finds
    // it closed and returns zero without running anything.
    check({"\"cb\" [ cb close 1 + ] \"i:i\" dlcb defv cb 5 " + fn("vt_call_twice") + " \"pi:i\" dlcall", "6", ""});
    // The callable also rebinds cb, so the variable stops referring to the handle while it is
    // still running.
    check({"\"cb\" [ cb close 0 \"cb\" swap defv 1 + ] \"i:i\" dlcb defv cb 5 " + fn("vt_call_twice") +
               " \"pi:i\" dlcall",
           "6", ""});
}

TEST(FfiCallback, ForeignThreadIsRefused) {
    // vt_call_on_thread invokes the callback from another thread; the call is refused with this
    // error.
    check({"[ 1 + ] \"i:i\" dlcb " + fn("vt_call_on_thread") + " \"p:i\" dlcall", "",
           "callback called from a thread other than its VM's"});
    // Nothing is left pending for the next call.
    check({"[ 1 + ] \"i:i\" dlcb dup " + fn("vt_call_on_thread") + " \"p:i\" [ dlcall ] [ drop ] try 5 " +
               fn("vt_call_twice") + " \"pi:i\" dlcall",
           "12", ""});
}

TEST(FfiCallback, ClosedAtVmTeardown) {
    // Outlives the VM, so the handle's state can be checked after teardown.
    std::shared_ptr<IOHandle> kept;
    {
        testing::HostVM vm;
        vm.load_stdlib("");
        vm.eval_source("[ 1 ] \":i\" dlcb", "<eval>");
        // Takes a reference to the callback handle on top of the stack.
        kept = get<HandlePtr>(vm.stack.back());
        EXPECT_FALSE(kept->is_closed());
    }
    // Destroying the VM closed the handle, even though a reference outlives it.
    EXPECT_TRUE(kept->is_closed());
}

// A C thread may call a callback's address at any time, even while the
// process exits. This exit handler is set before any callback exists, so it
// runs after everything the exit tears down.
void* late_callback = nullptr;
// Registered during static initialization, before any test creates a callback. Exit handlers run
// in reverse order of registration, so this one runs after every handler registered later.
const bool late_call_at_exit = [] {
    std::atexit([] {
        if (!late_callback) return;
        // Calls the saved address with 1 from a new thread, as a foreign C thread would, and waits
        // for it.
        std::thread([] { reinterpret_cast<int32_t (*)(int32_t)>(late_callback)(1); }).join();
    });
    return true;
}();

TEST(FfiCallback, RefusedOnAForeignThreadDuringExit) {
    // The VM is destroyed before exit, and its callback's address is then called during exit. The
    // process must still end with code 0.
    EXPECT_EXIT(
        {
            {
                testing::HostVM vm;
                vm.load_stdlib("");
                vm.eval_source("[ 1 + ] \"i:i\" dlcb caddr", "<eval>");
                late_callback = reinterpret_cast<void*>(get<int64_t>(vm.stack.back()));
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vesk
