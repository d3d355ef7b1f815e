// Q-form, string and map words: results on UTF-8, malformed and empty
// inputs, range behaviour (None, clamping), exact error texts with what each
// failure leaves on the stack, and copy-on-write: a container held only by
// the stack is changed in place, a shared one is copied and the other holder
// sees no change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vesk/core/vm.h"
#include "vesk/core/tests/vm_harness.h"
#include "vesk/core/words.h"

namespace {

using vesk::testing::Case;
using vesk::testing::expect_cases;

// Underflow text for words that find too few values; those runs end with an empty stack.
constexpr const char* kUnder = "stack underflow";

// uncons pushes the rest, the first element and 1, or for empty input just the rest and 0. Strings
// yield bytes, so a two-byte character leaves its second byte in the rest.
TEST(QformWords, ConsUnconsPushPop) {
    // Each case gives a program, the stack it should leave and the error, empty for none. A type
    // failure pops the bad top value and keeps what lies below, as 9 5 qpush leaves 9.
    expect_cases({
        {"1 [2 3] cons", "[ 1 2 3 ]", ""},
        {"1 [] cons", "[ 1 ]", ""},
        {"[1 2] 3 cons", "[ 1 2 ]", "expected cons, got type 0"},
        {"[1] cons", "", kUnder},
        {"[1 2 3] uncons", "[ 2 3 ] 1 1", ""},
        {"[7] uncons", "[] 7 1", ""},
        {"[] uncons", "[] 0", ""},
        {R"("abc" uncons)", "[ 98 99 ] 97 1", ""},
        {R"("a" uncons)", "[] 97 1", ""},
        {R"("" uncons)", "[] 0", ""},
        {R"("\xC3\xA9" uncons)", "[ 169 ] 195 1", ""},
        {"5 uncons", "", "uncons expects Q-form or string"},
        {"mnew uncons", "", "uncons expects Q-form or string"},
        {"9 [1 2 3] qpush", "[ 1 2 3 9 ]", ""},
        {"9 [] qpush", "[ 9 ]", ""},
        {"[1] [2] qpush", "[ 2 [ 1 ] ]", ""},
        {"9 5 qpush", "9", "expected qpush, got type 0"},
        {"[1] qpush", "", kUnder},
        {"[1 2 3] qpop", "[ 1 2 ] 3", ""},
        {"[7] qpop", "[] 7", ""},
        {"[] qpop", "", "qpop on empty Q-form"},
        {R"("a" qpop)", "", "expected qpop, got type 1"},
        {"qpop", "", kUnder},
    });
}

// qlen gives 0 for any non-form instead of failing. qget truncates the index, so 1.7 reads element
// 1, and gives None outside 0..length-1 or for a non-form target.
TEST(QformWords, LengthGetSet) {
    // qset takes value, form and index, and out of range it replaces all three with None. A
    // non-number or overflowing index is consumed alone, so 1e300 leaves 99 [ 1 ].
    expect_cases({
        {"[1 2 3] qlen", "3", ""},
        {"[] qlen", "0", ""},
        {"5 qlen", "0", ""},
        {R"("abc" qlen)", "0", ""},
        {"[1] 5 qget qlen", "0", ""},
        {"mnew qlen", "0", ""},
        {"[10 20 30] 1 qget", "20", ""},
        {"[10 20 30] 0 qget", "10", ""},
        {"[10 20 30] 1.7 qget", "20", ""},
        {"[10 [20] 30] 1 qget", "[ 20 ]", ""},
        {"[10 20 30] 3 qget", "None", ""},
        {"[10 20 30] -1 qget", "None", ""},
        {"[10 20 30] -9223372036854775808 qget", "None", ""},
        {"[] 0 qget", "None", ""},
        {"5 0 qget", "None", ""},
        {R"("abc" 0 qget)", "None", ""},
        {R"([10 20 30] "a" qget)", "[ 10 20 30 ]", "expected qget, got type 1"},
        {"[10 20 30] 1e300 qget", "[ 10 20 30 ]", "numeric overflow converting to integer in qget"},
        {"1 qget", "", kUnder},
        {"99 [10 20 30] 1 qset", "[ 10 99 30 ]", ""},
        {"99 [10 20 30] 0 qset", "[ 99 20 30 ]", ""},
        {"99 [10 20 30] 3 qset", "None", ""},
        {"99 [10 20 30] -1 qset", "None", ""},
        {"99 [] 0 qset", "None", ""},
        {"99 5 0 qset", "None", ""},
        {"99 [1] 1e300 qset", "99 [ 1 ]", "numeric overflow converting to integer in qset"},
        {"[10 20 30] 1 qset", "", kUnder},
    });
}

// Negative bounds count from the end and others clamp. Strings are cut by character: a two-byte
// sequence counts once, and a stray byte such as 0xFF counts alone.
TEST(QformWords, Slice) {
    // The end is checked first: a bad end leaves the string and start, while a bad start leaves
    // only the string.
    expect_cases({
        {"[10 20 30 40] 1 -1 slice", "[ 20 30 ]", ""},
        {"[10 20 30] 2 1 slice", "[]", ""},
        {"[10 20 30] -2 -1 slice", "[ 20 ]", ""},
        {"[10 20 30] 1 100 slice", "[ 20 30 ]", ""},
        {"[10 20 30] 5 9 slice", "[]", ""},
        {"[10 20 30] -100 100 slice", "[ 10 20 30 ]", ""},
        {"[] 0 1 slice", "[]", ""},
        {R"("h\xC3\xA9llo" 1 3 slice)", "\"\xc3\xa9l\"", ""},
        {R"("h\xC3\xA9llo" -3 5 slice)", R"("llo")", ""},
        {R"("hello" 1.9 3 slice)", R"("el")", ""},
        {R"("abc" 0 0 slice)", R"("")", ""},
        {R"("" 0 5 slice)", R"("")", ""},
        {R"("\xFF\xC3" 1 2 slice)", "\"\xc3\"", ""},
        {"5 0 1 slice", "", "slice expects Q-form or string"},
        {R"("abc" 0 "x" slice)", R"("abc" 0)", "expected slice, got type 1"},
        {R"("abc" "x" 1 slice)", R"("abc")", "expected slice, got type 1"},
        {"[1] 0 1e300 slice", "[ 1 ] 0", "numeric overflow converting to integer in slice"},
        {"0 1 slice", "", kUnder},
    });
}

// slen counts characters, giving 5 for a six-byte string with one two-byte character and 2 for a
// cut-off three-byte sequence; non-strings give 0. asc reads the first character and raises on an
// empty string.
TEST(QformWords, CharactersAndBytes) {
    // chr truncates fractions and encodes 55296 too. 4294967361 is 2^32 + 65 and is refused, not
    // reduced to 65. q2s keeps each number's low byte: 256 gives 0 and -1 gives 255.
    expect_cases({
        {R"("h\xC3\xA9llo" slen)", "5", ""},
        {R"("\xC3\xA9" slen)", "1", ""},
        {R"("\xFF" slen)", "1", ""},
        {R"("\xE2\x82" slen)", "2", ""},
        {R"("" slen)", "0", ""},
        {"[1 2] slen", "0", ""},
        {"5 slen", "0", ""},
        {"65 chr", R"("A")", ""},
        {"65.9 chr", R"("A")", ""},
        {"233 chr", "\"\xc3\xa9\"", ""},
        {"128512 chr", "\"\xf0\x9f\x98\x80\"", ""},
        {"1114111 chr", "\"\xf4\x8f\xbf\xbf\"", ""},
        {"55296 chr", "\"\xed\xa0\x80\"", ""},
        {"0 chr", R"("\0")", ""},
        {"1114112 chr", "", "chr codepoint out of Unicode range: 1114112"},
        {"-1 chr", "", "chr codepoint out of Unicode range: -1"},
        {"-9223372036854775808 chr", "", "chr codepoint out of Unicode range: -9223372036854775808"},
        {"4294967361 chr", "", "chr codepoint out of Unicode range: 4294967361"},
        {R"("a" chr)", "", "expected chr, got type 1"},
        {"1e300 chr", "", "numeric overflow converting to integer in chr"},
        {R"("A" asc)", "65", ""},
        {R"("\xC3\xA9x" asc)", "233", ""},
        {R"("\x80" asc)", "128", ""},
        {R"("\xF0\x9F\x98\x80" asc)", "128512", ""},
        {R"("" asc)", "", "asc on empty string"},
        {"5 asc", "", "expected asc, got type 0"},
        {R"("A\xFF" s2q)", "[ 65 255 ]", ""},
        {R"("" s2q)", "[]", ""},
        {"[1 2] s2q", "[ 1 2 ]", ""},
        {"5 s2q", "", "s2q expects string or Q-form"},
        {"[72 105] q2s", R"("Hi")", ""},
        {"[256 -1] q2s", "\"\\0\xff\"", ""},
        {"[195 169] q2s", "\"\xc3\xa9\"", ""},
        {"[65.7] q2s", R"("A")", ""},
        {"[] q2s", R"("")", ""},
        {R"(["a"] q2s)", "", "expected q2s, got type 1"},
        {"[1e300] q2s", "", "numeric overflow converting to integer in q2s"},
        {R"("a" q2s)", "", "expected q2s, got type 1"},
        {R"("h\xC3\xA9llo" s2q q2s slen)", "5", ""},
    });
}

// sfind gives 0 for an empty needle, even in an empty text, and -1 when the needle is absent. join
// writes top-level strings bare and other values as printed, so a nested string keeps its quotes.
TEST(QformWords, FindSplitJoin) {
    // split never overlaps matches, so aaa split by aa gives an empty field then a, and it keeps
    // empty fields at the edges. An empty separator splits into characters, with stray bytes
    // alone, and yields nothing for an empty string, where a comma yields one empty field.
    expect_cases({
        {R"("abc" "" sfind)", "0", ""},
        {R"("" "" sfind)", "0", ""},
        {R"("abc" "x" sfind)", "-1", ""},
        {R"("" "x" sfind)", "-1", ""},
        {R"("ab" "abc" sfind)", "-1", ""},
        {R"("abc" "a" sfind)", "0", ""},
        {R"("h\xC3\xA9llo" "l" sfind)", "2", ""},
        {R"("h\xC3\xA9llo" "\xA9" sfind)", "2", ""},
        {R"("abc" 5 sfind)", R"("abc")", "expected sfind, got type 0"},
        {R"(5 "a" sfind)", "", "expected sfind, got type 0"},
        {R"("a,b,,c" "," split)", R"([ "a" "b" "" "c" ])", ""},
        {R"("" "," split)", R"([ "" ])", ""},
        {R"(",a," "," split)", R"([ "" "a" "" ])", ""},
        {R"("abc" "," split)", R"([ "abc" ])", ""},
        {R"("a--b----c" "--" split)", R"([ "a" "b" "" "c" ])", ""},
        {R"("aaa" "aa" split)", R"([ "" "a" ])", ""},
        {R"("h\xC3\xA9" "" split)", "[ \"h\" \"\xc3\xa9\" ]", ""},
        {R"("a\xFFb" "" split)", "[ \"a\" \"\xff\" \"b\" ]", ""},
        {R"("" "" split)", "[]", ""},
        {R"("\xC3\xA9" "\xA9" split)", "[ \"\xc3\" \"\" ]", ""},
        {R"("a" 5 split)", R"("a")", "expected split, got type 0"},
        {R"(5 "," split)", "", "expected split, got type 0"},
        {R"([1 2.5 "x" [3]] ", " join)", R"("1, 2.5, x, [ 3 ]")", ""},
        {R"(["a"] "," join)", R"("a")", ""},
        {R"([] "," join)", R"("")", ""},
        {R"(["a" "b" "c"] "" join)", R"("abc")", ""},
        {R"(mnew [["q"]] qpush "|" join)", R"("[ \"q\" ]|{}")", ""},
        {"[1 2] 5 join", "[ 1 2 ]", "expected join, got type 0"},
        {R"(5 "," join)", "", "expected join, got type 0"},
        {R"("a,b" "," split "-" join)", R"("a-b")", ""},
    });
}

// mset takes value, map and key; in 1 2 mnew "a" mset "a" mset the second call writes 1 over 2. A
// missing key gives None from mget and no error from mdel.
TEST(QformWords, Maps) {
    // On a bad key only the key is consumed, so the map stays; a non-map container is consumed
    // with the key, leaving only the value.
    expect_cases({
        {"mnew", "{}", ""},
        {R"(1 mnew "a" mset)", R"({ "a": 1 })", ""},
        {R"(1 2 mnew "a" mset "a" mset)", R"({ "a": 1 })", ""},
        {R"(mnew "a" mget)", "None", ""},
        {R"(1 mnew "a" mset "a" mget)", "1", ""},
        {R"(mnew "a" mdel)", "{}", ""},
        {R"(1 mnew "a" mset "a" mdel)", "{}", ""},
        {R"(1 2 mnew "a" mset "b" mset "a" mdel)", R"({ "b": 1 })", ""},
        {R"(1 mnew "a" mset "a" mhas)", "1", ""},
        {R"(1 mnew "a" mset "b" mhas)", "0", ""},
        {"mnew mkeys", "[]", ""},
        {R"(1 2 3 4 mnew "b" mset "a" mset "ab" mset "B" mset mkeys)", R"([ "B" "a" "ab" "b" ])", ""},
        {R"(1 2 3 mnew "b" mset "a" mset "B" mset mlen)", "3", ""},
        {"mnew mlen", "0", ""},
        {R"(1 mnew "\xC3\xA9" mset "\xC3\xA9" mget)", "1", ""},
        {R"(5 "a" mget)", "", "expected mget, got type 0"},
        {"mnew 5 mget", "{}", "expected mget, got type 0"},
        {R"(1 [] "a" mset)", "1", "expected mset, got type 2"},
        {"1 mnew 5 mset", "1 {}", "expected mset, got type 0"},
        {R"(mnew "a" mset)", "", kUnder},
        {R"(5 "a" mdel)", "", "expected mdel, got type 0"},
        {R"(5 "a" mhas)", "", "expected mhas, got type 0"},
        {"5 mkeys", "", "expected mkeys, got type 0"},
        {R"("a" mlen)", "", "expected mlen, got type 1"},
        {"mlen", "", kUnder},
    });
}

// A container that another stack slot also holds is copied; the other
// holder keeps its value.
TEST(QformWords, SharedContainersAreCopied) {
    // dup keeps a second holder, so each word copies and the lower value prints unchanged. The
    // qpop and uncons cases instead push into a form no one else holds, and the removed element
    // does not return.
    expect_cases({
        {"[1 2] dup 9 swap qpush", "[ 1 2 ] [ 1 2 9 ]", ""},
        {"[1 2 3] dup 99 swap 0 qset", "[ 1 2 3 ] [ 99 2 3 ]", ""},
        {"[1 2] dup [3] +", "[ 1 2 ] [ 1 2 3 ]", ""},
        {"[1 2] dup +", "[ 1 2 1 2 ]", ""},
        {"[1 2] dup 0 swap cons", "[ 1 2 ] [ 0 1 2 ]", ""},
        {"[1 2 3] dup qpop", "[ 1 2 3 ] [ 1 2 ] 3", ""},
        {"[1 2 3] qpop swap 9 swap qpush", "3 [ 1 2 9 ]", ""},
        {"[1 2 3] uncons drop swap 9 swap qpush", "1 [ 2 3 9 ]", ""},
        {R"(mnew dup 1 swap "a" mset)", R"({} { "a": 1 })", ""},
        {R"(1 mnew "a" mset dup "a" mdel)", R"({ "a": 1 } {})", ""},
    });
}

// Without another holder the words change the container they popped: the
// storage that comes back is the storage that went in.
TEST(QformWords, UnsharedContainersChangeInPlace) {
    // Calling the words directly lets storage pointers be compared between calls.
    vesk::VM vm;
    vm.push(vesk::QForm::from_vector({}));
    vm.push(int64_t{0});
    // qpush wants the value below the form, hence the swap after each pushed value.
    vesk::w_swap(vm);
    vesk::w_qpush(vm);  // the first push makes the vector
    // items points at the vector object, not its element buffer, so the pointer stays fixed while
    // growth moves the elements; matching it each round shows that no copy was made.
    const auto* storage = vesk::get<vesk::QForm>(vm.stack.back()).items.get();
    for (int64_t k = 1; k < 1000; ++k) {
        vm.push(k);
        vesk::w_swap(vm);
        vesk::w_qpush(vm);
        ASSERT_EQ(vesk::get<vesk::QForm>(vm.stack.back()).items.get(), storage);
    }
    const vesk::QForm& q = vesk::get<vesk::QForm>(vm.stack.back());
    ASSERT_EQ(q.length, 1000u);
    EXPECT_EQ(vesk::get<int64_t>(q.at(999)), 999);

    vm.push(int64_t{-1});
    vm.push(vm.stack[0]);  // a copy now shares the vector
    // The stack now holds q, -1, a second q and index 0; stack[0] still holds the vector, so qset
    // must copy.
    vm.push(int64_t{0});
    vesk::w_qset(vm);  // [qa qb'] with qb' = qa with element 0 replaced
    ASSERT_EQ(vm.stack.size(), 2u);
    // The first holder keeps both its storage and its element 0.
    EXPECT_EQ(vesk::get<vesk::QForm>(vm.stack[0]).items.get(), storage);
    EXPECT_EQ(vesk::get<int64_t>(vesk::get<vesk::QForm>(vm.stack[0]).at(0)), 0);
    EXPECT_NE(vesk::get<vesk::QForm>(vm.stack[1]).items.get(), storage);
    EXPECT_EQ(vesk::get<int64_t>(vesk::get<vesk::QForm>(vm.stack[1]).at(0)), -1);

    vm.stack.clear();
    // mset takes value 1, the new map and key a; nothing else holds the map, so mset and mdel both
    // return the same object.
    vm.push(int64_t{1});
    vesk::w_mnew(vm);
    const auto* map = vesk::get<vesk::MapPtr>(vm.stack.back()).get();
    vm.push(std::string("a"));
    vesk::w_mset(vm);
    EXPECT_EQ(vesk::get<vesk::MapPtr>(vm.stack.back()).get(), map);
    vm.push(std::string("a"));
    vesk::w_mdel(vm);
    EXPECT_EQ(vesk::get<vesk::MapPtr>(vm.stack.back()).get(), map);
}

}  // namespace
