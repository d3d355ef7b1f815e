/*
 * Tests for the locale setting: which codes are valid, how LANG_OVERRIDE is parsed from
 * orven/locale.conf under the test config directory, and how orven_i18n_setup and
 * orven_i18n_reload_env combine that file with ORVEN_LANG, LANGUAGE and the ORVEN_LANG_MANAGED
 * marker. Setup changes only the toolkit locale, while reload edits the process environment.
 */
#include <stdlib.h>

#include <string>

#include "orven/plat/locale.h"
#include "orven/plat/tests/test_env.h"
#include "tovui/tovui.h"

using plat_test::write_text;

namespace {

// Clears the toolkit locale before and after each test, so a locale left by one test cannot
// satisfy the next one's check.
class LocaleTest : public plat_test::PlatTest {
protected:
    void SetUp() override {
        PlatTest::SetUp();
        tovui_i18n_set_locale(nullptr);
    }
    void TearDown() override {
        tovui_i18n_set_locale(nullptr);
        PlatTest::TearDown();
    }
    std::string conf() const { return config() + "/orven/locale.conf"; }
    static std::string env(const char* name) {
        const char* v = getenv(name);
        return v ? v : "<unset>";
    }
    static std::string toolkit_locale() {
        const char* v = tovui_i18n_locale();
        return v ? v : "<none>";
    }
};

// A valid code starts with a letter and has at most 47 characters. Slash, colon, space, a doubled
// dot, a leading @ or _, the empty string and null are rejected.
TEST(LocaleCode, ValidityRule) {
    struct Case {
        std::string code;
        bool valid;
    } cases[] = {
        {"auto", true},          {"de", true},          {"pt_BR.UTF-8", true},        {"sr@latin", true},
        {"de_DE.UTF-8@euro", true}, {std::string(47, 'a'), true}, {std::string(48, 'a'), false},
        {"", false},             {"9de", false},        {"de/x", false},              {"de:fr", false},
        {"de..x", false},        {"@de", false},        {"_de", false},               {"de x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(orven_locale_code_valid(c.code.c_str()), c.valid) << c.code;
    EXPECT_FALSE(orven_locale_code_valid(nullptr));
}

// The key is case-sensitive. Blanks, a trailing CR and a leading byte-order mark are stripped, and
// matching quotes are removed. A later valid line wins, while an invalid later value keeps the
// earlier one. Unbalanced quotes, an empty value or a missing '=' give auto. The last line needs
// no newline. Loading succeeds whenever the file exists.
TEST_F(LocaleTest, ConfLines) {
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"  LANG_OVERRIDE = \"de\"\n", "de"},
        {"LANG_OVERRIDE='pt_BR.UTF-8'\n", "pt_BR.UTF-8"},
        {"LANG_OVERRIDE=\"de\n", "auto"},
        {"LANG_OVERRIDE=de..x\n", "auto"},
        {"lang_override=de\n", "auto"},
        {"# LANG_OVERRIDE=de\n", "auto"},
        {"LANG_OVERRIDE=de\nLANG_OVERRIDE=auto\n", "auto"},
        {"LANG_OVERRIDE=de\nLANG_OVERRIDE=1x\n", "de"},
        {"\tLANG_OVERRIDE\t=\tfr_FR \t\r\n", "fr_FR"},
        {"LANG_OVERRIDE=\"\"\n", "auto"},
        {"LANG_OVERRIDE=\n", "auto"},
        {"LANG_OVERRIDE\n", "auto"},
        {"OTHER=x\nLANG_OVERRIDE=ja", "ja"},
        {"LANG_OVERRIDE='de\"\n", "auto"},
        {"\xEF\xBB\xBFLANG_OVERRIDE=de\n", "de"},  // an editor's byte-order mark
    };
    for (const Case& c : cases) {
        write_text(conf(), c.text);
        char out[ORVEN_LOCALE_CODE_SIZE];
        EXPECT_TRUE(orven_locale_cfg_load(conf().c_str(), out)) << c.text;
        EXPECT_STREQ(out, c.expect) << c.text;
    }
}

TEST_F(LocaleTest, LongLineIsOneLine) {
    // The tail of an overlong comment must not be read as a setting.
    std::string comment = "# " + std::string(300, 'x') + "LANG_OVERRIDE=fr\n";
    write_text(conf(), "LANG_OVERRIDE=de\n" + comment);
    char out[ORVEN_LOCALE_CODE_SIZE];
    ASSERT_TRUE(orven_locale_cfg_load(conf().c_str(), out));
    EXPECT_STREQ(out, "de");
    // A line of exactly 255 characters is still read whole.
    std::string padded = "LANG_OVERRIDE=it" + std::string(255 - 16, ' ') + "\n";
    ASSERT_EQ(padded.size(), 256u);
    write_text(conf(), padded + "# end\n");
    ASSERT_TRUE(orven_locale_cfg_load(conf().c_str(), out));
    EXPECT_STREQ(out, "it");
}

TEST_F(LocaleTest, MissingFile) {
    // A missing file or an empty path returns false but still writes "auto".
    char out[ORVEN_LOCALE_CODE_SIZE] = "x";
    EXPECT_FALSE(orven_locale_cfg_load((dir() + "/none").c_str(), out));
    EXPECT_STREQ(out, "auto");
    EXPECT_FALSE(orven_locale_cfg_load("", out));
    EXPECT_STREQ(out, "auto");
}

// A valid ORVEN_LANG takes the place of the file's code.
TEST_F(LocaleTest, SetupUsesOrvenLangAlone) {
    write_text(conf(), "LANG_OVERRIDE=de\n");
    set_env("ORVEN_LANG", "fr");
    orven_i18n_setup();
    EXPECT_EQ(toolkit_locale(), "fr");

    // auto or an invalid code: the environment decides, the file is not read.
    for (const char* value : {"auto", "9de"}) {
        tovui_i18n_set_locale(nullptr);
        set_env("ORVEN_LANG", value);
        orven_i18n_setup();
        EXPECT_EQ(toolkit_locale(), "<none>") << value;
    }
}

// With ORVEN_LANG unset, the file's code reaches the toolkit, and setup exports nothing.
TEST_F(LocaleTest, SetupReadsTheFileAndLeavesTheEnvironment) {
    write_text(conf(), "LANG_OVERRIDE=de\n");
    orven_i18n_setup();
    EXPECT_EQ(toolkit_locale(), "de");
    EXPECT_EQ(env("ORVEN_LANG"), "<unset>");
    EXPECT_EQ(env("LANGUAGE"), "<unset>");
    EXPECT_EQ(env("ORVEN_LANG_MANAGED"), "<unset>");
}

// Reload exports the code as ORVEN_LANG and sets the managed marker. LANGUAGE gets ":en" appended,
// except for en, C and POSIX. The code is returned.
TEST_F(LocaleTest, ReloadSetsTheSessionLanguage) {
    struct Case {
        const char* code;
        const char* language;
    } cases[] = {{"de", "de:en"}, {"en", "en"}, {"C", "C"}, {"POSIX", "POSIX"}, {"pt_BR", "pt_BR:en"}};
    for (const Case& c : cases) {
        write_text(conf(), std::string("LANG_OVERRIDE=") + c.code + "\n");
        char out[ORVEN_LOCALE_CODE_SIZE];
        EXPECT_STREQ(orven_i18n_reload_env(out), c.code);
        EXPECT_EQ(env("ORVEN_LANG"), c.code);
        EXPECT_EQ(env("LANGUAGE"), c.language);
        EXPECT_EQ(env("ORVEN_LANG_MANAGED"), "1");
    }
}

// Since the marker shows that reload set the variables, switching to auto removes all three and
// returns null.
TEST_F(LocaleTest, ReloadAutoRemovesWhatItSet) {
    write_text(conf(), "LANG_OVERRIDE=de\n");
    char out[ORVEN_LOCALE_CODE_SIZE];
    ASSERT_NE(orven_i18n_reload_env(out), nullptr);
    write_text(conf(), "LANG_OVERRIDE=auto\n");
    EXPECT_EQ(orven_i18n_reload_env(out), nullptr);
    EXPECT_EQ(env("ORVEN_LANG"), "<unset>");
    EXPECT_EQ(env("LANGUAGE"), "<unset>");
    EXPECT_EQ(env("ORVEN_LANG_MANAGED"), "<unset>");
}

// Without the marker, auto still clears ORVEN_LANG but keeps the user's LANGUAGE.
TEST_F(LocaleTest, ReloadAutoKeepsTheUsersLanguage) {
    set_env("ORVEN_LANG", "de");
    set_env("LANGUAGE", "fr:en");
    char out[ORVEN_LOCALE_CODE_SIZE];
    EXPECT_EQ(orven_i18n_reload_env(out), nullptr);  // no file at all
    EXPECT_EQ(env("ORVEN_LANG"), "<unset>");
    EXPECT_EQ(env("LANGUAGE"), "fr:en");
}

}  // namespace
