// Q-forms stored one byte per element behave exactly like the same Q-forms
// built element by element: printing, equality, slicing, joining, storing a
// non-byte, taking apart and running.
#include <gtest/gtest.h>

#include "vesk/core/qform.h"
#include "vesk/core/tests/vm_harness.h"
#include "vesk/core/vm.h"

namespace vesk {
namespace {

// kData is the default for both builders, so each test compares the same elements held in the two
// storages.
const std::vector<uint8_t> kData = {0, 1, 65, 127, 128, 200, 255, 7};

QForm as_bytes(const std::vector<uint8_t>& d = kData) { return QForm::from_bytes(d); }

// These are the same elements built as int64 Values, so byte_data() is null for the result.
QForm as_values(const std::vector<uint8_t>& d = kData) {
    ValueVector v;
    for (uint8_t b : d) v.emplace_back(int64_t{b});
    return QForm::from_vector(std::move(v));
}

TEST(ByteQForm, StoredAsBytesUntilValuesAreNeeded) {
    QForm q = as_bytes();
    ASSERT_NE(q.byte_data(), nullptr);
    EXPECT_EQ(q.length, kData.size());
    EXPECT_EQ(q.byte_data()[2], 65);
    EXPECT_EQ(as_values().byte_data(), nullptr);
    EXPECT_TRUE(QForm::from_bytes({}).empty());

    // view shares q's storage, so the conversion done by q.at() is seen through view as well.
    QForm view = q;
    EXPECT_EQ(get<int64_t>(q.at(6)), 255);  // general access turns the storage into values
    EXPECT_EQ(q.byte_data(), nullptr);
    EXPECT_EQ(view.byte_data(), nullptr);
    EXPECT_EQ(repr_qform(view), repr_qform(as_values()));
}

TEST(ByteQForm, PrintsAndComparesLikeValues) {
    EXPECT_EQ(repr_qform(as_bytes()), "[ 0 1 65 127 128 200 255 7 ]");
    EXPECT_EQ(tostr_value(Value(as_bytes())), tostr_value(Value(as_values())));
    EXPECT_TRUE(qforms_equal(as_bytes(), as_values()));
    EXPECT_TRUE(qforms_equal(as_values(), as_bytes()));
    EXPECT_TRUE(qforms_equal(as_bytes(), as_bytes()));
    // The first check differs only in the last element; the second differs only in length.
    EXPECT_FALSE(qforms_equal(as_bytes(), as_bytes({0, 1, 65, 127, 128, 200, 255, 8})));
    EXPECT_FALSE(qforms_equal(as_bytes(), as_bytes({0, 1})));
    // Nested, and against a double of the same value.
    Value a(QForm::from_vector({Value(as_bytes({1, 2}))}));
    Value b(QForm::from_vector({Value(QForm::from_vector({Value(1.0), Value(int64_t{2})}))}));
    EXPECT_TRUE(values_equal(a, b));
}

TEST(ByteQForm, SlicesLikeValues) {
    // The cases cover full, inner, negative, reversed, clamped out-of-range and empty-at-end
    // bounds.
    const std::vector<std::pair<int64_t, int64_t>> cases = {{0, 8}, {2, 5}, {-3, -1}, {5, 2}, {-100, 100}, {8, 8}};
    for (auto [s, e] : cases) {
        SCOPED_TRACE(std::to_string(s) + " " + std::to_string(e));
        QForm bs = as_bytes().slice(s, e);
        QForm vs = as_values().slice(s, e);
        EXPECT_EQ(repr_qform(bs), repr_qform(vs));
        EXPECT_TRUE(qforms_equal(bs, vs));
    }
    // A small slice does not keep a large byte store alive, and stays bytes.
    QForm big = QForm::from_bytes(std::vector<uint8_t>(10000, 9));
    QForm small = big.slice(10, 20);
    ASSERT_NE(small.byte_data(), nullptr);
    EXPECT_NE(small.items, big.items);
    EXPECT_EQ(repr_qform(small), "[ 9 9 9 9 9 9 9 9 9 9 ]");
}

TEST(ByteQForm, JoinsLikeValues) {
    const QForm tail = as_bytes({9, 10});
    // Both sides are bytes, so the copy path joins them as bytes. tail is const, so it is passed
    // as another holder's view.
    QForm joined = qform_concat(as_bytes(), tail);
    EXPECT_NE(joined.byte_data(), nullptr);
    EXPECT_EQ(repr_qform(joined), repr_qform(qform_concat(as_values(), as_values({9, 10}))));
    EXPECT_EQ(repr_qform(qform_concat_copy(as_bytes(), as_values({9, 10}))),
              repr_qform(qform_concat_copy(as_values(), as_values({9, 10}))));
    // When a holds values and b is bytes, the result is values. The printed output is the same
    // either way.
    EXPECT_EQ(repr_qform(qform_concat(as_values({9}), as_bytes({10, 11}))), "[ 9 10 11 ]");
    EXPECT_EQ(repr_qform(qform_concat(as_bytes({9}), as_values({10}))), "[ 9 10 ]");
    EXPECT_EQ(repr_qform(qform_concat(as_bytes({9}), QForm{})), "[ 9 ]");
}

TEST(ByteQForm, StoringANonByteLeavesOtherHoldersAlone) {
    const QForm orig = as_bytes({1, 2, 3});
    // orig stays a holder, so qform_set copies and orig still prints [ 1 2 3 ].
    QForm changed = qform_set(orig, 1, Value(std::string("x")));
    EXPECT_EQ(repr_qform(changed), "[ 1 \"x\" 3 ]");
    EXPECT_EQ(repr_qform(orig), "[ 1 2 3 ]");

    QForm alone = as_bytes({1, 2, 3});
    // Moving makes alone the sole holder, so the set and the push below change its storage in
    // place after it becomes values.
    alone = qform_set(std::move(alone), 0, Value(QForm::from_vector({Value(int64_t{5})})));
    EXPECT_EQ(repr_qform(alone), "[ [ 5 ] 2 3 ]");
    alone = qform_push(std::move(alone), Value(300));
    EXPECT_EQ(repr_qform(alone), "[ [ 5 ] 2 3 300 ]");
    EXPECT_EQ(repr_qform(qform_cons(as_bytes({1}), Value(-1))), "[ -1 1 ]");
}

TEST(ByteQForm, TakesApartWithoutTurningIntoValues) {
    // Both pops keep the rest in byte storage. The removed element comes back as an int64.
    auto [rest, last] = qform_pop(as_bytes({4, 5, 6}));
    EXPECT_EQ(get<int64_t>(last), 6);
    EXPECT_NE(rest.byte_data(), nullptr);
    EXPECT_EQ(repr_qform(rest), "[ 4 5 ]");
    auto [tail, first] = qform_uncons(as_bytes({4, 5, 6}));
    EXPECT_EQ(get<int64_t>(first), 4);
    EXPECT_NE(tail.byte_data(), nullptr);
    EXPECT_EQ(repr_qform(tail), "[ 5 6 ]");
}

TEST(ByteQForm, WordsSeeTheSameQForm) {
    // Each case gives program text, the expected printed result, and the expected error text
    // (empty when none). Storing "x" makes the Q-form hold a non-byte, so q2s refuses it.
    testing::expect_cases({
        {R"("AB" s2q [65 66] =)", "1", ""},
        {R"("AB" s2q [65.0 66] =)", "1", ""},
        {R"("AB" s2q "AC" s2q =)", "0", ""},
        {R"("AB" s2q i)", "65 66", ""},
        {R"("ABC" s2q 1 qget)", "66", ""},
        {R"("ABC" s2q 1 -1 slice q2s)", R"("B")", ""},
        {R"(7 "AB" s2q 0 qset)", "[ 7 66 ]", ""},
        {R"("x" "AB" s2q 0 qset q2s)", "", "expected q2s, got type 1"},
        {R"("AB" s2q qpop)", "[ 65 ] 66", ""},
        {R"(67 "AB" s2q qpush q2s)", R"("ABC")", ""},
        {R"("AB" s2q dup 1.5 swap qpush swap q2s)", R"([ 65 66 1.5 ] "AB")", ""},
        {R"("AB" s2q repr)", R"("[ 65 66 ]")", ""},
        {R"("" s2q qlen)", "0", ""},
    });
}

}  // namespace
}  // namespace vesk
