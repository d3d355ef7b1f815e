/*
 * Tests for the argument helpers: option_value taking a value from the next word or after '=',
 * looks_like_option, and the warning lines for ignored arguments and options without a value.
 */
#include "base/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Options, ValueAfterTheNameOrAfterEquals) {
    const struct {
        std::vector<std::string> args;  // argv[1..]; the option looked at is the first
        base::OptionValue expected;
        const char* value;
        // i ends on the word that gave the value: 2 when it was the next word, 1 when it was
        // joined by '=' or when nothing followed.
        int next;  // index of the option's last word
    } rows[] = {
        {{"--vault", "a.enc", "x"}, base::OptionValue::found, "a.enc", 2},
        {{"--vault=a.enc", "x"}, base::OptionValue::found, "a.enc", 1},
        {{"--vault=", "x"}, base::OptionValue::found, "", 1},
        {{"--vault", "--help"}, base::OptionValue::found, "--help", 2},
        {{"--vault"}, base::OptionValue::missing, nullptr, 1},
        {{"--vaults=a.enc"}, base::OptionValue::absent, nullptr, 1},
        {{"--vaul"}, base::OptionValue::absent, nullptr, 1},
    };
    for (const auto& r : rows) {
        // argv[0] holds a program name so the option under test sits at index 1, where i starts.
        std::vector<char*> argv{const_cast<char*>("prog")};
        for (const std::string& a : r.args) argv.push_back(const_cast<char*>(a.c_str()));
        int i = 1;
        const char* value = nullptr;
        // The rows show that a following word is taken even when it looks like an option, a name
        // at the end is missing, and only the exact name or name= matches.
        EXPECT_EQ(base::option_value(static_cast<int>(argv.size()), argv.data(), i, "--vault", value), r.expected)
            << r.args[0];
        EXPECT_EQ(i, r.next) << r.args[0];
        // Null is printed as "(unset)" so a null value and an empty one compare differently.
        EXPECT_STREQ(value ? value : "(unset)", r.value ? r.value : "(unset)") << r.args[0];
    }
}

TEST(Options, LooksLikeOption) {
    // A lone dash counts as an option; the empty string does not.
    EXPECT_TRUE(base::looks_like_option("-"));
    EXPECT_TRUE(base::looks_like_option("--x"));
    EXPECT_FALSE(base::looks_like_option("prog.rpn"));
    EXPECT_FALSE(base::looks_like_option(""));
}

TEST(Options, LinesNamingWhatIsIgnored) {
    const struct {
        std::string line;
        const char* expected;
    } rows[] = {
        {base::ignored_argument_line("orven-quav", "-x"), "orven-quav: ignoring unknown option '-x'\n"},
        {base::ignored_argument_line("orven-kbd", "--status=1"), "orven-kbd: ignoring unknown option '--status=1'\n"},
        {base::ignored_argument_line("orven-quav", "-"), "orven-quav: ignoring unknown option '-'\n"},
        {base::ignored_argument_line("orven-tobra", "work.enc"), "orven-tobra: ignoring argument 'work.enc'\n"},
        {base::ignored_argument_line("orven-tobra", ""), "orven-tobra: ignoring argument ''\n"},
        {base::missing_value_line("orven-tobra", "--vault", "path"), "orven-tobra: --vault has no path; ignoring it\n"},
    };
    // Words starting with a dash are reported as unknown options, all others as ignored arguments.
    for (const auto& r : rows) EXPECT_EQ(r.line, r.expected);
}

}  // namespace
