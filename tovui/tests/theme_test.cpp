/*
 * Tests the built-in dark and light palettes and the key=value theme text that overrides them. It
 * also covers where the theme file is looked for under the user's config directory and what
 * happens when that path is no regular file. Colour checks use lum, a weighted brightness with
 * 0.58 as the line between light and dark.
 */
#include "tovui/theme/theme.h"

#include "testing/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {
double lum(const tovui_color& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }
}  // namespace

TEST(Theme, PalettesFillEverySlotAndKeepContrast) {
    for (const auto& t : {tovui::dark_theme(), tovui::light_theme()}) {
        // Every slot must be fully opaque: the top byte of argb is alpha 0xff.
        for (int i = 0; i < TOVUI_COLOR_SLOTS; ++i) EXPECT_EQ(t.colors[i].argb >> 24, 0xffu) << "slot " << i;
        EXPECT_LT(lum(t.colors[TOVUI_TEXT_LABEL]), 0.58);   // ink on light fills
        EXPECT_GT(lum(t.colors[TOVUI_ON_ACCENT]), 0.58);    // ink on accent
        EXPECT_GT(std::abs(lum(t.colors[TOVUI_TEXT]) - lum(t.colors[TOVUI_BG])), 0.5);
    }
    auto dark = tovui::dark_theme();
    EXPECT_EQ(dark.colors[TOVUI_BG].argb, 0xff1e1f24u);
    EXPECT_LT(lum(dark.colors[TOVUI_BG]), 0.58);
    EXPECT_GT(lum(dark.colors[TOVUI_TEXT]), 0.58);
    EXPECT_EQ(dark.base_font_px, 0);
    EXPECT_EQ(dark.text_scale, 1.0);
    EXPECT_EQ(dark.font_family[0], '\0');
}

TEST(Theme, FileSettings) {
    auto t = tovui::dark_theme();
    tovui::apply_theme_text(t,
                            "# comment\n"
                            "font = Fira Code\n"
                            "base_px=18\n"
                            "text_scale=1.5\n"
                            "slot3=#102030\n"
                            "accent=#11223380\n"
                            "slot99=#ffffff\n"
                            "danger=red\n"
                            "base_px=-4\n"
                            "no equals sign\n");
    // Rejected lines change nothing: base_px=-4 keeps the earlier 18, and danger=red keeps the
    // palette's danger colour.
    EXPECT_STREQ(t.font_family, "Fira Code");
    EXPECT_EQ(t.base_font_px, 18);
    EXPECT_EQ(t.text_scale, 1.5);
    EXPECT_EQ(t.colors[3].argb, 0xff102030u);
    // Eight hex digits are read as RRGGBBAA and stored with alpha on top: #11223380 becomes
    // 0x80112233.
    EXPECT_EQ(t.colors[TOVUI_ACCENT].argb, 0x80112233u);
    EXPECT_EQ(t.colors[TOVUI_DANGER].argb, tovui::dark_theme().colors[TOVUI_DANGER].argb);
    tovui::apply_theme_text(t, "palette=light\n");
    EXPECT_EQ(t.colors[TOVUI_BG].argb, tovui::light_theme().colors[TOVUI_BG].argb);
    auto u = tovui::dark_theme();
    // With the third argument false, a palette line is ignored and the dark background stays.
    tovui::apply_theme_text(u, "palette=light\n", false);
    EXPECT_EQ(u.colors[TOVUI_BG].argb, 0xff1e1f24u);
    std::string long_font(200, 'x');
    tovui::apply_theme_text(u, "font=" + long_font);
    // An over-long font name is cut to fill font_family, leaving room for the terminating NUL.
    EXPECT_EQ(std::string(u.font_family).size(), sizeof u.font_family - 1);
    tovui::apply_theme_text(u, "\xEF\xBB\xBF" "base_px=20\n");  // an editor's byte-order mark
    EXPECT_EQ(u.base_font_px, 20);
}

TEST(Theme, FileThatIsNoRegularFileGivesTheDefaultsAtOnce) {
    testing_support::PrivateHome home({{"TOVUI_THEME", std::nullopt}, {"TOVUI_TEXT_SCALE", std::nullopt}});
    std::filesystem::create_directories(home.file(".config/orven"));
    const std::string path = home.file(".config/orven/tovui-theme.conf");
    ASSERT_EQ(tovui::theme_file_path(), path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);  // a blocking open would wait here for a writer
    // A FIFO at the theme path does not change the result: load_theme returns the dark defaults,
    // and the same holds for a directory below.
    EXPECT_EQ(tovui::load_theme().colors[TOVUI_BG].argb, tovui::dark_theme().colors[TOVUI_BG].argb);
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(tovui::load_theme().colors[TOVUI_BG].argb, tovui::dark_theme().colors[TOVUI_BG].argb);
    // An empty HOME is no home: the files would land in the current directory.
    testing_support::ScopedEnv no_xdg("XDG_CONFIG_HOME", std::nullopt), empty_home("HOME", "");
    // rfind with position 0 checks only for a leading slash, so the path must stay absolute.
    EXPECT_EQ(tovui::theme_file_path().rfind("/", 0), 0u) << tovui::theme_file_path();
}
