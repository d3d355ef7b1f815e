/*
 * Tests the process helpers: that the user name honours USER and still yields a name when USER is
 * unset, that file_mtime reports a time and zeroes both outputs for a missing file, and that
 * make_unique_id gives distinct ids of the form prefix-seconds-micros-pid-counter, with a long
 * prefix cut to 24 characters.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <unistd.h>

#include "veyla/lib/process.h"
#include "testing/fixtures.h"

namespace veyla {
namespace {

using testing_support::ScopedEnv;

TEST(Process, UserName) {
    {
        ScopedEnv user("USER", std::string("alice"));
        EXPECT_EQ(user_name(), "alice");
    }
    {
        ScopedEnv user("USER", std::nullopt);
        // Even with USER unset, a non-empty name is returned.
        EXPECT_FALSE(user_name().empty());
    }
}

TEST(Process, FileMtime) {
    testing_support::TempDir tmp;
    const std::string f = tmp.file("x");
    std::ofstream(f) << "x";
    int64_t s = -1;
    long ns = -1;
    EXPECT_TRUE(file_mtime(f, s, ns));
    EXPECT_GT(s, 0);
    // A failed lookup sets both outputs to zero, overwriting the values from the earlier call.
    EXPECT_FALSE(file_mtime(tmp.file("missing"), s, ns));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(ns, 0);
}

TEST(Process, UniqueIdsDifferAndHaveTheirShape) {
    std::set<std::string> seen;
    // A thousand ids made in a tight loop must all differ, which the counter field makes possible
    // within one microsecond.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(seen.insert(make_unique_id("ev")).second);
    const std::string id = make_unique_id("ev");
    EXPECT_EQ(id.rfind("ev-", 0), 0u);
    // prefix-seconds-micros-pid-counter
    int dashes = 0;
    for (char c : id) dashes += c == '-';
    EXPECT_EQ(dashes, 4);
    const std::string pid = "-" + std::to_string(getpid()) + "-";
    EXPECT_NE(id.find(pid), std::string::npos);
    const std::string long_prefix(40, 'p');
    // A 40-character prefix is cut to its first 24 characters before the first dash.
    EXPECT_EQ(make_unique_id(long_prefix).rfind(std::string(24, 'p') + "-", 0), 0u);
}

}  // namespace
}  // namespace veyla
