// Q-form and map operations: views, compaction, copy on write, captured
// environments, and the map operations' sharing rules.
#include <gtest/gtest.h>

#include "vesk/core/qform.h"
#include "vesk/core/vm.h"
#include "vesk/core/tests/vm_harness.h"

namespace vesk {
namespace {

using testing::error_of;

Value I(int64_t i) { return Value(i); }

// Builds n consecutive integers from start with no env; ints(3, 10) holds 10 11 12 at offset 0
// with length 3.
QForm ints(int64_t n, int64_t start = 0) {
    ValueVector v;
    for (int64_t i = 0; i < n; ++i) v.push_back(I(start + i));
    return QForm::from_vector(std::move(v));
}

// True only for the fully empty form; tests use it to show that empty results drop storage and env
// rather than keeping a zero-length view.
bool all_null(const QForm& q) { return !q.items && q.offset == 0 && q.length == 0 && !q.env; }

TEST(QFormView, FromVectorAndAt) {
    EXPECT_TRUE(all_null(QForm::from_vector({})));
    QForm q = ints(3, 10);
    EXPECT_EQ(q.offset, 0u);
    EXPECT_EQ(q.length, 3u);
    EXPECT_EQ(repr_value(q.at(2)), "12");
    // at checks against length, so index 3 of three elements and index 0 of a default form both
    // raise.
    EXPECT_EQ(error_of([&] { q.at(3); }), "Q-form index out of range");
    EXPECT_EQ(error_of([] { QForm{}.at(0); }), "Q-form index out of range");
}

TEST(QFormView, SliceTable) {
    // The env lets each non-empty slice be checked to keep it. Negative bounds count from the end
    // and others clamp: -2,-1 on length 3 becomes 1..2, giving [ 11 ].
    QForm q = QForm::with_env(ints(3, 10), std::make_shared<Env>());
    struct Case {
        int64_t start, end;
        const char* repr;
    } cases[] = {
        {-2, -1, "[ 11 ]"}, {1, 100, "[ 11 12 ]"}, {2, 1, "[]"}, {5, 9, "[]"},
        {0, 0, "[]"},       {-100, 2, "[ 10 11 ]"}, {0, 3, "[ 10 11 12 ]"},
    };
    for (const auto& c : cases) {
        QForm s = q.slice(c.start, c.end);
        EXPECT_EQ(repr_qform(s), c.repr) << c.start << "," << c.end;
        if (s.length == 0)
            EXPECT_TRUE(all_null(s));
        else
            EXPECT_EQ(s.env, q.env);
    }
}

// The cases fit one rule: a slice gets its own vector only when the source has more than 256
// elements and four times the slice length is below its size. So 1024 with 255 copies, since 1020
// < 1024, and with 256 it does not.
TEST(QFormView, CompactionThresholds) {
    struct Case {
        int64_t vector_size, start, end;
        bool copies;
    } cases[] = {
        {1000, 10, 12, true},   // a small piece of a long Q-form
        {1000, 0, 300, false},  // 300 * 4 > 1000
        {257, 0, 10, true},
        {256, 0, 10, false},  // 256 elements is not enough
        {1024, 0, 256, false},  // exactly four times is not enough
        {1024, 0, 255, true},
    };
    for (const auto& c : cases) {
        QForm big = ints(c.vector_size);
        QForm s = big.slice(c.start, c.end);
        // Copying shows as a different storage pointer; a copy holds just the slice, at offset 0.
        EXPECT_EQ(s.items != big.items, c.copies) << c.vector_size << " " << c.end - c.start;
        if (c.copies) {
            EXPECT_EQ(s.items->size(), static_cast<size_t>(c.end - c.start));
            EXPECT_EQ(s.offset, 0u);
        }
        EXPECT_EQ(repr_value(s.at(0)), std::to_string(c.start));
    }
}

TEST(QFormView, PopAndUncons) {
    auto env = std::make_shared<Env>();
    auto [rest, last] = qform_pop(QForm::with_env(ints(1, 7), env));
    EXPECT_TRUE(all_null(rest));
    EXPECT_EQ(repr_value(last), "7");

    // Unlike qform_pop, an empty form does not raise here: the rest is empty and the element is
    // None.
    auto [rest2, first] = qform_uncons(QForm{});
    EXPECT_TRUE(all_null(rest2));
    EXPECT_EQ(first.kind(), Value::None);

    EXPECT_EQ(error_of([] { qform_pop(QForm{}); }), "qpop on empty Q-form");

    auto [rest3, head] = qform_uncons(QForm::with_env(ints(3), env));
    EXPECT_EQ(repr_qform(rest3), "[ 1 2 ]");
    EXPECT_EQ(rest3.env, env);
    EXPECT_EQ(repr_value(head), "0");
}

// A Q-form taken from an enveloped form gets the outer env only if it has none of its own. A bound
// element keeps its own env, and without an outer env a bare one stays unbound.
TEST(QFormView, TakenElementKeepsClosureEnv) {
    auto outer = std::make_shared<Env>();
    auto own = std::make_shared<Env>();
    QForm bare = ints(1);
    QForm bound = QForm::with_env(ints(1), own);
    QForm q = QForm::from_vector({Value(bare), Value(bound)});

    EXPECT_EQ(get<QForm>(qform_uncons(QForm::with_env(q, outer)).second).env, outer);
    EXPECT_EQ(get<QForm>(qform_pop(QForm::with_env(q, outer)).second).env, own);
    EXPECT_EQ(get<QForm>(qform_uncons(q).second).env, nullptr);
}

// After the pop, rest views two of three slots; as sole owner, qform_push writes 9 over the popped
// slot in the same vector.
TEST(QFormCopyOnWrite, PushAfterPopUnshared) {
    QForm q = ints(3, 1);
    auto [rest, popped] = qform_pop(q);
    q = QForm{};  // rest now holds the 3-element vector alone
    ASSERT_EQ(rest.items.use_count(), 1);
    ASSERT_EQ(rest.items->size(), 3u);
    auto* storage = rest.items.get();
    QForm pushed = qform_push(std::move(rest), I(9));
    EXPECT_EQ(pushed.items.get(), storage);
    EXPECT_EQ(repr_qform(pushed), "[ 1 2 9 ]");
    EXPECT_EQ(repr_value(popped), "3");
}

// original still holds the vector, so the push copies; writing in place would replace the 3 that
// original sees.
TEST(QFormCopyOnWrite, PushAfterPopOnSharedView) {
    QForm original = ints(3, 1);
    QForm rest = qform_pop(original).first;
    QForm pushed = qform_push(std::move(rest), I(9));
    EXPECT_NE(pushed.items, original.items);
    EXPECT_EQ(repr_qform(pushed), "[ 1 2 9 ]");
    EXPECT_EQ(repr_qform(original), "[ 1 2 3 ]");
    // The shared vector was not touched, and the popped element is not back.
    EXPECT_EQ(original.items->size(), 3u);
    EXPECT_EQ(repr_qform(qform_pop(qform_pop(QForm(pushed)).first).first), "[ 1 ]");
}

TEST(QFormCopyOnWrite, OffsetViewCopies) {
    QForm q = qform_uncons(ints(3)).first;  // offset 1
    q = QForm::with_env(q, std::make_shared<Env>());
    // q starts at offset 1; the result loses the env and gets a copy sized for the two kept
    // elements plus the new one.
    QForm pushed = qform_push(q, I(9));
    EXPECT_EQ(repr_qform(pushed), "[ 1 2 9 ]");
    EXPECT_EQ(pushed.env, nullptr);
    EXPECT_EQ(pushed.items->capacity(), 3u);
}

TEST(QFormCopyOnWrite, ConsAlwaysCopies) {
    QForm q = ints(2);
    QForm c = qform_cons(q, I(-1));
    EXPECT_EQ(repr_qform(c), "[ -1 0 1 ]");
    EXPECT_EQ(repr_qform(q), "[ 0 1 ]");
}

TEST(QFormCopyOnWrite, SetInPlaceAndShared) {
    QForm q = ints(3);
    QForm rest = qform_pop(q).first;
    q = QForm{};
    auto* storage = rest.items.get();
    // As sole owner, set writes in place and cuts the vector down to the view's two elements.
    QForm s = qform_set(std::move(rest), 1, I(7));
    EXPECT_EQ(s.items.get(), storage);
    EXPECT_EQ(s.items->size(), 2u);
    EXPECT_EQ(repr_qform(s), "[ 0 7 ]");

    QForm shared = ints(3);
    QForm s2 = qform_set(shared, 0, I(5));
    EXPECT_EQ(repr_qform(s2), "[ 5 1 2 ]");
    EXPECT_EQ(repr_qform(shared), "[ 0 1 2 ]");

    // The unary + turns each captureless lambda into a function pointer so the three share one
    // list.
    for (auto fn : {+[] { qform_set(ints(2), 2, Value()); }, +[] { qform_set(QForm{}, 0, Value()); },
                    +[] { qform_set_copy(ints(2), 5, Value()); }})
        EXPECT_EQ(error_of(fn), "qset index out of range");
}

TEST(QFormCopyOnWrite, Concat) {
    auto env = std::make_shared<Env>();
    QForm b = QForm::with_env(ints(2, 5), env);
    // An empty left side reuses b's storage uncopied but drops the env, as does an empty right
    // side.
    QForm r = qform_concat(QForm{}, b);
    EXPECT_EQ(r.items, b.items);
    EXPECT_EQ(r.env, nullptr);
    EXPECT_EQ(qform_concat(b, QForm{}).env, nullptr);
    EXPECT_TRUE(all_null(qform_concat_copy(QForm{}, QForm{})));

    QForm a = ints(2);
    auto* storage = a.items.get();
    // a is moved in and owned alone, so b is appended into a's own vector.
    QForm joined = qform_concat(std::move(a), b);
    EXPECT_EQ(joined.items.get(), storage);
    EXPECT_EQ(repr_qform(joined), "[ 0 1 5 6 ]");

    QForm shared = ints(2);
    QForm j2 = qform_concat(shared, shared);
    EXPECT_EQ(repr_qform(j2), "[ 0 1 0 1 ]");
    EXPECT_EQ(repr_qform(shared), "[ 0 1 ]");

    QForm self = ints(2);
    QForm j3 = qform_concat(std::move(self), QForm(j2).slice(0, 2));
    EXPECT_EQ(repr_qform(j3), "[ 0 1 0 1 ]");
}

// map_set on null makes a map; a moved-in map owned alone changes in place, while a map with
// another holder is copied.
TEST(Maps, SharingRules) {
    MapPtr m = map_set(nullptr, "a", I(1));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->size(), 1u);
    auto* storage = m.get();
    m = map_set(std::move(m), "b", I(2));
    EXPECT_EQ(m.get(), storage);

    MapPtr other = m;
    MapPtr changed = map_set(other, "a", I(9));
    EXPECT_NE(changed, m);
    EXPECT_EQ(repr_map(m), "{ \"a\": 1, \"b\": 2 }");
    EXPECT_EQ(repr_map(changed), "{ \"a\": 9, \"b\": 2 }");

    // Removing an absent key returns the same map even while it is shared; a null map acts as
    // empty for delete, has and get.
    EXPECT_EQ(map_delete(m, "zz"), m);
    EXPECT_EQ(map_delete_copy(m, "zz"), m);
    MapPtr deleted = map_delete(other, "a");
    EXPECT_EQ(repr_map(deleted), "{ \"b\": 2 }");
    EXPECT_EQ(repr_map(m), "{ \"a\": 1, \"b\": 2 }");
    EXPECT_EQ(map_delete(nullptr, "a"), nullptr);

    EXPECT_TRUE(map_has(m, "a"));
    EXPECT_FALSE(map_has(nullptr, "a"));
    EXPECT_EQ(map_get(nullptr, "a").kind(), Value::None);
    EXPECT_EQ(map_get(m, "q").kind(), Value::None);
    EXPECT_EQ(repr_value(map_get(m, "b")), "2");
    EXPECT_NE(make_empty_map(), nullptr);
}

TEST(Maps, KeysInByteOrder) {
    MapPtr m;
    for (const char* k : {"b", "a", "B", "ab", "\xC3\xA9"}) m = map_set(std::move(m), k, Value());
    // Keys sort by raw bytes: B before lowercase, a before ab, and the key starting with byte 0xC3
    // after all ASCII keys.
    EXPECT_EQ(repr_qform(map_keys_qform(m)), "[ \"B\" \"a\" \"ab\" \"b\" \"\xC3\xA9\" ]");
    EXPECT_TRUE(all_null(map_keys_qform(nullptr)));
    EXPECT_TRUE(all_null(map_keys_qform(make_empty_map())));
}

}  // namespace
}  // namespace vesk
