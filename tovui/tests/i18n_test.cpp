/*
 * Tests message catalogues end to end. Catalogues are built in memory with mo_bytes. They are then
 * either parsed directly with MoCatalog::parse or written into a temporary <lang>/LC_MESSAGES tree
 * and reached through the C API. The C API tests call tovui_i18n_init to name the domain,
 * tovui_i18n_add_dir to add the tree and tovui_i18n_set_locale to pick a language, then look texts
 * up. Plural rules, format checks and locale names are tested alone and through the lookups that
 * use them.
 */
#include "tovui/tests/mo_writer.h"
#include "tovui/i18n/locale_names.h"
#include "tovui/i18n/mo_catalog.h"
#include "tovui/i18n/plural_expr.h"
#include "tovui/tovui.h"
#include "testing/fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using tovui::MoCatalog;
using tovui::PluralExpr;
using namespace tovui_test;
namespace fs = std::filesystem;

namespace {

// A literal with embedded NULs as a whole string.
template <size_t N>
std::string nul(const char (&s)[N]) {
    // N counts the NUL the literal ends with, so N - 1 keeps every embedded NUL but drops that
    // last one; "a\0b" gives a three-byte string.
    return std::string(s, N - 1);
}

std::string form(const MoCatalog& cat, const char* key, unsigned long n) {
    const char* t = cat.find_plural(key, n);
    return t ? t : "(none)";
}

// Builds a catalogue whose header carries the given Plural-Forms rule and whose one plural entry,
// %d file / %d files, translates to forms.
MoCatalog catalogue_with_rule(const std::string& rule, const std::string& forms) {
    auto cat = MoCatalog::parse(mo_bytes({{"", header(rule)}, {nul("%d file\0%d files"), forms}}));
    EXPECT_TRUE(cat.has_value());
    // A failed parse is already reported by the EXPECT above; the fallback is a catalogue of zero
    // entries, so the caller still gets an object to query.
    return cat ? std::move(*cat) : *MoCatalog::parse(mo_bytes({}));
}

// A temporary locale tree <root>/<lang>/LC_MESSAGES/<domain>.mo.
struct LocaleTree {
    testing_support::TempDir dir{"tovui-i18n"};
    const fs::path root = dir.path();
    void put(const std::string& lang, const std::string& domain, const std::string& bytes) {
        fs::create_directories(root / lang / "LC_MESSAGES");
        write_file(root / lang / "LC_MESSAGES" / (domain + ".mo"), bytes);
    }
};

}  // namespace

TEST(PluralExpr, Table) {
    struct Case {
        const char* expr;
        unsigned long n;
        unsigned long want;
    } cases[] = {
        {"n != 1", 0, 1}, {"n != 1", 1, 0}, {"n != 1", 2, 1},
        {"n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2", 1, 0},
        {"n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2", 3, 1},
        {"n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2", 11, 2},
        {"n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2", 22, 1},
        {"n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2", 25, 2},
        {"0", 5, 0}, {"(n > 1)", 1, 0}, {"!(n <= 1)", 2, 1}, {"n / 0", 4, 0}, {"n*2-1", 3, 5}, {"n==0 ? 0 : n==1 ? 1 : 2", 0, 0},
    };
    // Each expression is parsed once and evaluated at one n; the three-form rule at n=22 gives 1
    // because 22%10 is 2 and 22%100 is 22, which is at least 20.
    for (const auto& c : cases) {
        auto e = PluralExpr::parse(c.expr);
        ASSERT_TRUE(e.has_value()) << c.expr;
        EXPECT_EQ(e->eval(c.n), c.want) << c.expr << " n=" << c.n;
    }
    // Empty input, dangling operators, unbalanced brackets, a variable other than n and the <<
    // operator are all refused.
    for (const char* bad : {"", "n !=", "(n", "n ? 1", "x == 1", "n == 1)", "1 +* 2", "n<<1"}) EXPECT_FALSE(PluralExpr::parse(bad)) << bad;
    std::string deep(5000, '(');
    EXPECT_FALSE(PluralExpr::parse(deep + "n" + std::string(5000, ')')));
}

TEST(MoCatalog, PluralRules) {
    // With n != 1, n=1 selects form 0, while n=0 and n=7 both select form 1.
    auto de = catalogue_with_rule("nplurals=2; plural=(n != 1);", nul("%d Datei\0%d Dateien"));
    EXPECT_EQ(form(de, "%d file", 1), "%d Datei");
    EXPECT_EQ(form(de, "%d file", 0), "%d Dateien");
    EXPECT_EQ(form(de, "%d file", 7), "%d Dateien");

    auto ru = catalogue_with_rule(
        "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);",
        nul("%d файл\0%d файла\0%d файлов"));
    EXPECT_EQ(form(ru, "%d file", 1), "%d файл");
    EXPECT_EQ(form(ru, "%d file", 3), "%d файла");
    EXPECT_EQ(form(ru, "%d file", 11), "%d файлов");
    EXPECT_EQ(form(ru, "%d file", 21), "%d файл");

    auto ja = catalogue_with_rule("nplurals=1; plural=0;", "%d ファイル");
    EXPECT_EQ(ja.nplurals(), 1);
    EXPECT_EQ(form(ja, "%d file", 1), "%d ファイル");
    EXPECT_EQ(form(ja, "%d file", 5), "%d ファイル");

    auto broken = catalogue_with_rule("nplurals=2; plural=n +* 1;", nul("one\0many"));
    EXPECT_EQ(form(broken, "%d file", 1), "(none)");  // "one" lacks %d: dropped entirely
    // An unparseable rule does not drop an entry whose forms keep %d: n=1 still gets the first
    // form and n=2 the second.
    auto broken2 = catalogue_with_rule("nplurals=2; plural=n +* 1;", nul("%d Datei\0%d Dateien"));
    EXPECT_EQ(form(broken2, "%d file", 1), "%d Datei");
    EXPECT_EQ(form(broken2, "%d file", 2), "%d Dateien");
}

TEST(MoCatalog, ContextsAndPlainEntries) {
    auto cat = MoCatalog::parse(mo_bytes({{"", header("nplurals=2; plural=n != 1;")},
                                          {"Open", "Öffnen"},
                                          {"month\004May", "Mai"},
                                          {"month-short\004May", "Mai."},
                                          {"Empty", ""}}));
    ASSERT_TRUE(cat);
    EXPECT_STREQ(cat->find("Open"), "Öffnen");
    // A context is joined to the id by a \004 byte, so month and month-short hold separate
    // translations of May. A bare May finds nothing, and an empty translation counts as missing.
    EXPECT_STREQ(cat->find("month\004May"), "Mai");
    EXPECT_STREQ(cat->find("month-short\004May"), "Mai.");
    EXPECT_EQ(cat->find("May"), nullptr);
    EXPECT_EQ(cat->find("Empty"), nullptr);
}

TEST(MoCatalog, MismatchedConversionsAreIgnored) {
    auto cat = MoCatalog::parse(mo_bytes({{"%s (%d layout)", "%d (%s Layout)"},
                                          {"%d items", "%s Elemente"},
                                          {"%d of %d", "%d"},
                                          {"Hello %s", "Hallo %s%n"},
                                          {"Fine %s", "Gut %s"},
                                          {"Swap %1$s %2$d", "%2$d %1$s"},
                                          {"Rate %.1f%%", "Rate %.2f %%"},
                                          {"No format", "100% sure %n"}}));
    ASSERT_TRUE(cat);
    // A pair survives only if its formats are compatible: swapped types, a changed type, a dropped
    // argument or an added %n make find return null, while positional reordering and a changed
    // precision are kept.
    EXPECT_EQ(cat->find("%s (%d layout)"), nullptr);
    EXPECT_EQ(cat->find("%d items"), nullptr);
    EXPECT_EQ(cat->find("%d of %d"), nullptr);
    EXPECT_EQ(cat->find("Hello %s"), nullptr);
    // Even an id with no conversions loses a translation that adds %n.
    EXPECT_EQ(cat->find("No format"), nullptr);
    EXPECT_STREQ(cat->find("Fine %s"), "Gut %s");
    EXPECT_STREQ(cat->find("Swap %1$s %2$d"), "%2$d %1$s");
    EXPECT_STREQ(cat->find("Rate %.1f%%"), "Rate %.2f %%");
}

TEST(MoCatalog, CorruptFilesAreRefused) {
    std::string good = mo_bytes({{"", header("nplurals=2; plural=n != 1;")}, {"Open", "Öffnen"}, {"Close", "Schließen"}});
    ASSERT_TRUE(MoCatalog::parse(good));
    // Cuts inside the 28-byte header (0, 3, 27), inside the tables (40) and inside the string data
    // near the end must all fail.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{27}, size_t{40}, good.size() - 2, good.size() - 5})
        EXPECT_FALSE(MoCatalog::parse(good.substr(0, cut))) << "cut at " << cut;
    std::string bad_magic = good;
    bad_magic[0] = 'x';
    EXPECT_FALSE(MoCatalog::parse(bad_magic));
    std::string huge_count = good;
    uint32_t n = 0x7fffffff;
    // Offset 8 holds the string count; 0x7fffffff entries cannot fit in the file and must be
    // refused.
    std::memcpy(huge_count.data() + 8, &n, 4);
    EXPECT_FALSE(MoCatalog::parse(huge_count));
    std::string bad_offset = good;
    uint32_t off = 0xfffffff0;
    std::memcpy(bad_offset.data() + 28 + 4, &off, 4);  // first original's offset
    EXPECT_FALSE(MoCatalog::parse(bad_offset));
    // Big-endian files are read too.
    std::string be = good;
    // Swaps every 32-bit word of the header and both tables, 28 + 3 entries * 8 bytes * 2 tables =
    // 76 bytes; the strings themselves have no byte order.
    for (size_t i = 0; i + 4 <= 28 + 3 * 8 * 2; i += 4) std::swap(be[i], be[i + 3]), std::swap(be[i + 1], be[i + 2]);
    auto cat = MoCatalog::parse(be);
    ASSERT_TRUE(cat);
    EXPECT_STREQ(cat->find("Close"), "Schließen");
}

// A FIFO named like a catalogue would block the program's start.
TEST(MoCatalog, OnlyRegularFilesAreLoaded) {
    LocaleTree tree;
    tree.put("de", "tovuitest", mo_bytes({{"", header("nplurals=2; plural=n != 1;")}, {"Open", "Öffnen"}}));
    auto cat = MoCatalog::load((tree.root / "de/LC_MESSAGES/tovuitest.mo").string());
    ASSERT_TRUE(cat);
    EXPECT_STREQ(cat->find("Open"), "Öffnen");
    // The FIFO and the directory carry a .mo name next to the real catalogue; load must refuse
    // both, as well as a path that does not exist.
    ASSERT_EQ(mkfifo((tree.root / "fifo.mo").c_str(), 0600), 0);
    fs::create_directories(tree.root / "dir.mo");
    for (const char* name : {"fifo.mo", "dir.mo", "missing.mo"})
        EXPECT_FALSE(MoCatalog::load((tree.root / name).string())) << name;
}

TEST(LocaleNames, FallbackChain) {
    // Variants go from most to least specific: the codeset is dropped before the modifier, then
    // the territory, and the bare language comes last.
    std::vector<std::string> want = {"de_DE.UTF-8@euro", "de_DE@euro", "de_DE.UTF-8", "de_DE", "de@euro", "de"};
    EXPECT_EQ(tovui::locale_fallbacks("de_DE.UTF-8@euro"), want);
    EXPECT_EQ(tovui::locale_fallbacks("fr"), std::vector<std::string>{"fr"});
    // C and POSIX, with or without a codeset, mean no translation, and a name that would climb out
    // of the locale directory is rejected.
    EXPECT_FALSE(tovui::locale_usable("C"));
    EXPECT_FALSE(tovui::locale_usable("POSIX"));
    EXPECT_FALSE(tovui::locale_usable("C.UTF-8"));
    EXPECT_FALSE(tovui::locale_usable("../../etc"));
    EXPECT_TRUE(tovui::locale_usable("pt_BR"));
}

TEST(Translations, LookupsThroughTheSearchList) {
    LocaleTree tree;
    tree.put("de", "tovuitest", mo_bytes({{"", header("nplurals=2; plural=n != 1;")},
                                          {"Open", "Öffnen"},
                                          {"kbd\004Active", "Aktiv"},
                                          {nul("%s (%d layout)\0%s (%d layouts)"),
                                           nul("%s (%d Layout)\0%s (%d Layouts)")},
                                          {nul("reminder\004%d minute\0%d minutes"),
                                           nul("%d Minute\0%d Minuten")}}));
    // fr holds bytes that are no catalogue, so switching to fr must fall back to the message ids.
    tree.put("fr", "tovuitest", "garbage, not a catalogue");
    tovui_i18n_init("tovuitest", nullptr);
    tovui_i18n_add_dir(tree.root.c_str());

    tovui_i18n_set_locale("de_DE.UTF-8");
    EXPECT_STREQ(tovui_i18n_locale(), "de_DE.UTF-8");
    EXPECT_STREQ(tovui_tr("Open"), "Öffnen");
    const char* untranslated = "Nothing here";
    // An untranslated id comes back as the very pointer passed in, which EXPECT_EQ checks by
    // address.
    EXPECT_EQ(tovui_tr(untranslated), untranslated);
    EXPECT_STREQ(tovui_trc("kbd", "Active"), "Aktiv");
    EXPECT_STREQ(tovui_trc("other", "Active"), "Active");
    EXPECT_STREQ(tovui_trn("%s (%d layout)", "%s (%d layouts)", 1), "%s (%d Layout)");
    EXPECT_STREQ(tovui_trn("%s (%d layout)", "%s (%d layouts)", 3), "%s (%d Layouts)");
    EXPECT_STREQ(tovui_trnc("reminder", "%d minute", "%d minutes", 2), "%d Minuten");
    // Without an entry the fallback follows n != 1, so n=2 gives the plural id.
    EXPECT_STREQ(tovui_trnc("freq", "%d minute", "%d minutes", 2), "%d minutes");
    const char* kept = tovui_tr("Open");

    // A corrupt catalogue is ignored: message ids come back.
    tovui_i18n_set_locale("fr");
    EXPECT_STREQ(tovui_tr("Open"), "Open");
    EXPECT_STREQ(tovui_trn("%s (%d layout)", "%s (%d layouts)", 1), "%s (%d layout)");
    EXPECT_STREQ(tovui_trn("%s (%d layout)", "%s (%d layouts)", 2), "%s (%d layouts)");
    // Texts handed out earlier stay valid after switching.
    EXPECT_STREQ(kept, "Öffnen");

    // A colon list tries each language in turn.
    tovui_i18n_set_locale("fr:de");
    // fr is tried first but its catalogue was refused, so Open comes from de.
    EXPECT_STREQ(tovui_tr("Open"), "Öffnen");

    EXPECT_FALSE(tovui_i18n_is_rtl());
    // he_IL with a territory and ckb as a bare code both switch the direction to right-to-left.
    tovui_i18n_set_locale("he_IL");
    EXPECT_TRUE(tovui_i18n_is_rtl());
    tovui_i18n_set_locale("ckb");
    EXPECT_TRUE(tovui_i18n_is_rtl());
}

TEST(Translations, LanguageFromTheEnvironment) {
    LocaleTree tree;
    tree.put("de", "tovuienv", mo_bytes({{"Open", "Öffnen"}}));
    tovui_i18n_init("tovuienv", nullptr);
    tovui_i18n_add_dir(tree.root.c_str());
    // A null locale leaves the choice to the environment, which tovui_i18n_locale reads again on
    // each call in the loop below.
    tovui_i18n_set_locale(nullptr);
    // LC_ALL overrides LANG, so POSIX there blocks German; LANGUAGE wins over both unless it is C;
    // en:de reports en while the text comes from de, the first language with a catalogue.
    struct Case {
        const char* language;
        const char* lc_all;
        const char* lang;
        const char* want_locale;  // nullptr: no translation
        const char* want_text;
    } cases[] = {
        {"", "", "", nullptr, "Open"},
        {"", "", "C", nullptr, "Open"},
        {"", "", "de_DE.UTF-8", "de_DE.UTF-8", "Öffnen"},
        {"", "POSIX", "de_DE.UTF-8", nullptr, "Open"},
        {"de:en", "", "C", "de", "Öffnen"},  // LANGUAGE counts even when the locale is C
        {"en:de", "", "", "en", "Öffnen"},
        {"C", "", "de", "de", "Öffnen"},
    };
    for (const auto& c : cases) {
        setenv("LANGUAGE", c.language, 1);
        setenv("LC_ALL", c.lc_all, 1);
        // LC_MESSAGES is cleared so a value inherited from the shell cannot change the outcome.
        unsetenv("LC_MESSAGES");
        setenv("LANG", c.lang, 1);
        const char* got = tovui_i18n_locale();
        if (c.want_locale) EXPECT_STREQ(got, c.want_locale) << c.language << "|" << c.lang;
        else EXPECT_EQ(got, nullptr) << c.language << "|" << c.lang;
        EXPECT_STREQ(tovui_tr("Open"), c.want_text) << c.language << "|" << c.lc_all << "|" << c.lang;
    }
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LANG");
}

// tovui-none has no catalogue anywhere, so every lookup returns its id; plurals still choose by n
// != 1, and the empty id stays empty.
TEST(Translations, NoCatalogueReturnsMessageIds) {
    tovui_i18n_init("tovui-none", nullptr);
    tovui_i18n_set_locale("de");
    EXPECT_STREQ(tovui_tr("Open"), "Open");
    EXPECT_STREQ(tovui_trn("%d file", "%d files", 1), "%d file");
    EXPECT_STREQ(tovui_trn("%d file", "%d files", 0), "%d files");
    EXPECT_STREQ(tovui_tr(""), "");
}
