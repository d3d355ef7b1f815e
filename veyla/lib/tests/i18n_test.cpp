/*
 * Tests the language settings and label helpers, first with no catalogues and then with German and
 * French catalogues built in memory. make_mo encodes a std::map as a GNU .mo file, write_catalogue
 * stores it under root/lang/LC_MESSAGES/veyla.mo, and the Translations suite writes both
 * catalogues to one temporary directory that VEYLA_LOCALEDIR points at. The language state is
 * process-wide, so the tests that switch the language end by calling apply_language("auto") and
 * leave untranslated labels for whatever runs next. The untranslated tests depend on LC_ALL=C and
 * on VEYLA_LANG and LANGUAGE being unset by the global test environment.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "veyla/lib/date.h"
#include "veyla/lib/event.h"
#include "veyla/lib/files.h"
#include "veyla/lib/i18n.h"
#include "testing/fixtures.h"

namespace veyla {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

// A GNU .mo catalogue (little-endian, no hash table) of the given entries;
// a context is written as context + "\x04" + message id.
std::string make_mo(const std::map<std::string, std::string>& entries) {
    // The file is a 28-byte header, then the originals table, then the translations table, then
    // every string with its terminating NUL; the strings are not 8-byte aligned, and the header's
    // lengths and offsets tell a reader where each one starts.
    std::string header, originals, translations;
    const uint32_t n = static_cast<uint32_t>(entries.size());
    auto put = [](std::string& out, uint32_t v) {
        // Writes v as four bytes, least significant first, to match the little-endian magic number
        // in the header.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const uint32_t tables = 28;
    // Strings begin right after the header and the two 8-byte-per-entry tables; with n = 2 the
    // originals table is at 28, the translations table at 44 and the first string at 28 + 32 = 60.
    uint32_t data = tables + 16 * n;
    std::string strings;
    std::string orig_table, trans_table;
    // std::map iterates its keys in byte order, so the originals come out sorted as a .mo file
    // without a hash table needs, and the empty header key comes first.
    for (const auto& [key, value] : entries) {
        put(orig_table, static_cast<uint32_t>(key.size()));
        put(orig_table, data + static_cast<uint32_t>(strings.size()));
        strings += key;
        strings.push_back('\0');
    }
    // Walks the same map a second time, so translation i pairs with original i.
    for (const auto& [key, value] : entries) {
        put(trans_table, static_cast<uint32_t>(value.size()));
        put(trans_table, data + static_cast<uint32_t>(strings.size()));
        strings += value;
        strings.push_back('\0');
    }
    // The header is magic, revision 0, entry count, the offsets of the two tables, and a hash
    // table of size 0 at offset 0.
    put(header, 0x950412de);
    put(header, 0);
    put(header, n);
    put(header, tables);
    put(header, tables + 8 * n);
    put(header, 0);
    put(header, 0);
    return header + orig_table + trans_table + strings;
}

void write_catalogue(const std::string& root, const std::string& lang, const std::map<std::string, std::string>& entries) {
    // ASSERT_TRUE inside a void helper returns only from this helper on failure, so the calling
    // test goes on but is already marked failed.
    ASSERT_TRUE(write_file_atomic(root + "/" + lang + "/LC_MESSAGES/veyla.mo", make_mo(entries)));
}

// The empty key is the catalogue header, which declares UTF-8 and a two-form plural rule; keys
// with "\x04" are context-qualified ids such as "reminder" plus "Off".
const std::map<std::string, std::string> kGerman = {
    {"", "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=(n != 1);\n"},
    {std::string("reminder\x04Off"), "Aus"},
    {"%dm before", "%d Min. vorher"},
    {"%dh %dm before", "%s broken"},  // a catalogue with a wrong format must not be used
    {std::string("freq\x04Weekly"), "W\xC3\xB6" "chentlich"},
    {std::string("month\x04March"), "M\xC3\xA4rz"},
    {std::string("weekday\x04Sat"), "Sa"},
    {"System Default", "Systemstandard"},
    {"Follow system locale", "Systemsprache"},
    {std::string("contact-type\x04Work"), "Arbeit"},
    {std::string("yad-status\x04" "archived"), "archiviert"},
    {"All Day", "Ganztägig"},
    {"Event not found", "Termin nicht gefunden"},
};

TEST(Language, ValidCodes) {
    // 47 characters is the longest accepted code; the 48-character code below is rejected.
    const std::string longest(47, 'a');
    for (const std::string code : {"auto", "de", "zh_CN", "pt-BR", "de_DE.UTF-8@euro", longest.c_str()})
        EXPECT_TRUE(is_valid_language_code(code)) << code;
    const std::string too_long(48, 'a');
    // Rejected codes include the empty one, a leading digit or underscore, a doubled dot, and any
    // slash, space or colon.
    for (const std::string code : {"", "1en", "_x", "en..US", "de/ch", "de ch", too_long.c_str(), "x:y"})
        EXPECT_FALSE(is_valid_language_code(code)) << code;
    // Normalising trims spaces and tabs, and it maps an empty or invalid code to "auto".
    EXPECT_EQ(normalize_language("  fr \t"), "fr");
    EXPECT_EQ(normalize_language("../x"), "auto");
    EXPECT_EQ(normalize_language(""), "auto");
}

TEST(Language, EffectiveLanguage) {
    // VEYLA_LANG is checked on each call and beats the configured "fr"; a padded " auto " means
    // the system language, which is reported as nullptr.
    set_language("fr");
    {
        ScopedEnv lang("VEYLA_LANG", std::string(" auto "));
        EXPECT_EQ(effective_language(), nullptr);
    }
    {
        // An invalid override is ignored rather than forcing a fallback, so the configured "fr"
        // shows through.
        ScopedEnv lang("VEYLA_LANG", std::string("../bad"));
        ASSERT_NE(effective_language(), nullptr);
        EXPECT_STREQ(effective_language(), "fr");
    }
    {
        ScopedEnv lang("VEYLA_LANG", std::string("de"));
        EXPECT_STREQ(effective_language(), "de");
    }
    {
        ScopedEnv lang("VEYLA_LANG", std::nullopt);
        EXPECT_STREQ(effective_language(), "fr");
        // An invalid configured code is stored as "auto"; since LC_ALL=C, the locale then resolves
        // to "C" and is not right-to-left.
        set_language("nonsense!");
        EXPECT_EQ(configured_language(), "auto");
        EXPECT_EQ(effective_language(), nullptr);
        EXPECT_STREQ(current_locale(), "C");
        EXPECT_FALSE(is_rtl());
    }
}

TEST(Language, Table) {
    // Codes outside the table, valid or not, give index 0.
    EXPECT_EQ(language_index("de"), 3);
    EXPECT_EQ(language_index("zh_CN"), 9);
    EXPECT_EQ(language_index("it"), 0);
    EXPECT_EQ(language_index("../x"), 0);
    EXPECT_STREQ(language_native_name("ru"), "Русский");
    // A valid code outside the table is its own native name, while null, empty or invalid input
    // gives the system-default label.
    EXPECT_STREQ(language_native_name("it"), "it");
    EXPECT_STREQ(language_native_name(nullptr), "System Default");
    EXPECT_STREQ(language_native_name(""), "System Default");
    EXPECT_STREQ(language_native_name("in valid"), "System Default");
    EXPECT_STREQ(language_english_name("de"), "German");
    EXPECT_STREQ(language_english_name(nullptr), "Follow system locale");
    // language_english_name returns an unknown input unchanged and untrimmed, whereas
    // language_label trims it first.
    EXPECT_STREQ(language_english_name(" it "), " it ");
    EXPECT_EQ(language_label("auto"), "System Default");
    EXPECT_EQ(language_label(" it "), "it");
    EXPECT_EQ(language_label("uk"), "Українська");
    EXPECT_STREQ(kLanguages[9].english_name, "Chinese (Simplified)");
}

TEST(Language, LabelsUntranslated) {
    const std::string work = "Work", lower = "work", blank = " Work", empty;
    EXPECT_STREQ(contact_type_label(work), "Work");
    EXPECT_EQ(contact_type_label(lower), lower.c_str());
    EXPECT_EQ(contact_type_label(blank), blank.c_str());
    EXPECT_STREQ(contact_type_label(empty), "");
    const std::string weekly = " weekly ", hourly = "HOURLY", archived = "ARCHIVED", howto = " HowTo";
    // freq_label trims and ignores case for a known frequency, returns its canonical spelling, and
    // passes an unknown one through as the input pointer.
    EXPECT_STREQ(freq_label(weekly), "Weekly");
    EXPECT_EQ(freq_label(hourly), hourly.c_str());
    // Note status and type labels come back trimmed and lower-cased.
    EXPECT_STREQ(note_status_label(archived), "archived");
    EXPECT_STREQ(note_type_label(howto), "howto");
    EXPECT_EQ(time_label("All Day"), "All Day");
    EXPECT_EQ(time_label("09:30"), "09:30");
}

// The catalogue directories are added once per process; this suite sets the
// first of them up before any other test of the process adds them.
class Translations : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        // Two catalogues in one directory let the tests see a switch from German to French without
        // re-adding directories.
        write_catalogue(dir_->path(), "de", kGerman);
        write_catalogue(dir_->path(), "fr", {{"System Default", "Langue du syst\xC3\xA8me"}});
    }
    static void TearDownTestSuite() {
        // Removing the directory at suite end is fine because the catalogues have already been
        // loaded.
        dir_.reset();
    }
    static std::unique_ptr<TempDir> dir_;
};
std::unique_ptr<TempDir> Translations::dir_;

TEST_F(Translations, GermanThroughTheToolkit) {
    ScopedEnv localedir("VEYLA_LOCALEDIR", dir_->path());
    ScopedEnv lang("VEYLA_LANG", std::nullopt);
    // The binary path does not exist, so nothing is looked up next to a binary, and the catalogues
    // come only from VEYLA_LOCALEDIR.
    init_i18n("de", "/nonexistent/bin/veylad");
    EXPECT_STREQ(current_locale(), "de");
    // Only messages change language; LC_NUMERIC stays "C", so number parsing and formatting are
    // unchanged.
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(reminder_label(-1), "Aus");
    EXPECT_EQ(reminder_label(5), "5 Min. vorher");
    EXPECT_EQ(reminder_label(90), "1h 30m before");  // the broken translation is not used
    EXPECT_EQ(reminder_choice_label(-1), "Aus");
    EXPECT_STREQ(month_name(3), "M\xC3\xA4rz");
    // A message missing from the catalogue falls back to the English source.
    EXPECT_STREQ(month_short_name(3), "Mar");
    EXPECT_STREQ(weekday_short_name(-1), "Sa");
    EXPECT_STREQ(freq_label(" weekly "), "W\xC3\xB6" "chentlich");
    EXPECT_STREQ(contact_type_label("Work"), "Arbeit");
    EXPECT_STREQ(note_status_label("ARCHIVED"), "archiviert");
    EXPECT_EQ(time_label("All Day"), "Ganztägig");
    EXPECT_EQ(language_label("auto"), "Systemstandard");
    EXPECT_STREQ(language_english_name("auto"), "Systemsprache");
    // With no catalogue entry, the plural form is chosen by the English rule: n = 2 gives "many"
    // and n = 1 gives "one".
    EXPECT_STREQ(trn("one", "many", 2), "many");
    EXPECT_STREQ(trnc("ctx", "one", "many", 1), "one");

    // VEYLA_LANG wins over the configured language on every change.
    {
        // The configured language becomes "de", but labels follow the French override until the
        // ScopedEnv is destroyed.
        ScopedEnv override_lang("VEYLA_LANG", std::string("fr"));
        apply_language("de");
        EXPECT_EQ(configured_language(), "de");
        EXPECT_EQ(language_label("auto"), "Langue du syst\xC3\xA8me");
    }
    apply_language("auto");
    EXPECT_STREQ(current_locale(), "C");  // LC_ALL=C and no LANGUAGE in the tests
    // Back to "auto" under LC_ALL=C, the context-qualified "Off" shows its English source.
    EXPECT_EQ(reminder_label(-1), "Off");
}

TEST_F(Translations, SecondInitAddsNoDirectoriesButSetsTheLanguage) {
    ScopedEnv localedir("VEYLA_LOCALEDIR", dir_->path());
    init_i18n("auto");
    TempDir other;
    // A second catalogue with a different "Off" tells the two directories apart.
    write_catalogue(other.path(), "de", {{std::string("reminder\x04Off"), "AUS (other)"}});
    ScopedEnv second("VEYLA_LOCALEDIR", other.path());
    init_i18n("de");
    EXPECT_EQ(configured_language(), "de");
    // "Aus" instead of "AUS (other)" shows that the second init did not read the new
    // VEYLA_LOCALEDIR.
    EXPECT_EQ(reminder_label(-1), "Aus");
    // Resets the process-wide language so later tests see untranslated labels.
    apply_language("auto");
}

}  // namespace
}  // namespace veyla
