/*
 * Checks the printf-format comparison used for translations: format_signature turns a format into
 * its argument types in argument order, and formats_compatible accepts a translation only when
 * those types match the message id's.
 */
#include "tovui/i18n/format_check.h"

#include <gtest/gtest.h>

using tovui::format_signature;
using tovui::formats_compatible;

TEST(FormatCheck, Signatures) {
    EXPECT_EQ(format_signature("plain"), "");
    EXPECT_EQ(format_signature("100%% done"), "");
    EXPECT_EQ(format_signature("%s (%d layout)"), "s,i,");
    // Star width and precision each take an int ahead of the string, which gives the two leading i
    // entries.
    EXPECT_EQ(format_signature("%-*.*s|%ld|%zu|%5.2f"), "i,i,s,li,zu,f,");
    EXPECT_EQ(format_signature("%2$s %1$d"), "i,s,");
    EXPECT_EQ(format_signature("%n"), "!");
    // Mixing numbered with unnumbered conversions, or skipping a number, gives the same rejecting
    // marker as %n.
    EXPECT_EQ(format_signature("%1$s %s"), "!");
    EXPECT_EQ(format_signature("%1$s %3$s"), "!");
}

TEST(FormatCheck, Compatibility) {
    struct Case {
        const char* id;
        const char* tr;
        bool ok;
    } cases[] = {
        {"%s (%d layout)", "%s (%d Layout)", true},
        {"%s (%d layout)", "%1$s (%2$d Layout)", true},
        {"%s (%d layout)", "%2$d Layouts: %1$s", true},
        {"%s (%d layout)", "%d (%s Layout)", false},
        {"%d files", "%ld Dateien", false},
        {"%d files", "%d Dateien %s", false},
        {"%d files", "Dateien", false},
        {"Saved", "Gespeichert %s", false},
        {"Saved", "Gespeichert %n", false},
        {"%d%%", "%d %%", true},
        {"%x", "%X", true},
        {"%.1f s", "%.3g s", true},
        {"trailing %", "trailing %", true},
    };
    for (const auto& c : cases) EXPECT_EQ(formats_compatible(c.id, c.tr), c.ok) << c.id << " -> " << c.tr;
}
