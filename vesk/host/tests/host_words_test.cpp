// The whole word table: the core's words and the host runtime's, as the
// vesk program has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vesk/host/tests/host_harness.h"

namespace vesk {
namespace {

// Every listed name, whether it comes from the core or from the host, must resolve after the
// stdlib loads to an entry that has a builtin and is not a defined word. The three has_word checks
// only ask that the name exists, whatever kind of entry backs it.
TEST(VmBuiltins, AllWordsRegistered) {
    testing::HostVM vm;
    vm.load_stdlib("");
    for (const char* name : {"dup", "roll", "cons", "mlen", "+", "nand", "i", "words", ".", "fdnum", "use",
                             "hscap", "dlopen", "cpoke", "evpost", "evdue", "'", "0=", ".s"}) {
        const Word* w = vm.find_word(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_NE(w->builtin, nullptr) << name;
        EXPECT_FALSE(w->is_word) << name;
    }
    EXPECT_TRUE(vm.has_word("::"));
    EXPECT_TRUE(vm.has_word("readf"));
    EXPECT_TRUE(vm.has_word("src"));
}

TEST(DefinitionWords, WordsListsTheVisibleChainSortedOnce) {
    testing::HostVM vm;
    vm.load_stdlib("");
    // 'dup is bound as a local too, but dup already names a builtin, so it is not a new name and
    // must still appear only once in the sorted list.
    vm.eval_source("[ 'zz 1 lvar 'dup 2 lvar words ] scope", "<eval>");
    ASSERT_EQ(vm.stack.size(), 1u);
    const QForm& q = expect_qform(vm.stack[0], "test");
    std::vector<std::string> names;
    for (const Value& v : q) names.push_back(expect_string(v, "test"));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    // 126 built-in words, 3 bootstrap words, one new local name.
    EXPECT_EQ(names.size(), 130u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "zz"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "::"), 1);

    // Outside the scope the local zz is gone, so the list shrinks from 130 to 129. The stack is
    // cleared first so that the new list lands at index 0.
    vm.stack.clear();
    vm.eval_source("words", "<eval>");
    EXPECT_EQ(expect_qform(vm.stack.at(0), "test").length, 129u);
}

}  // namespace
}  // namespace vesk
