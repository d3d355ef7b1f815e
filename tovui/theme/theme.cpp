/*
 * Builds the toolkit's theme from two built-in 28-slot palettes, key=value theme text that
 * overrides them, and the environment. load_theme starts from the palette TOVUI_THEME picks (dark
 * unless it is exactly "light"), reads the theme file capped at 64 KiB, and applies its lines top
 * to bottom. TOVUI_TEXT_SCALE is read last, so it overrides the file. A palette= line replaces the
 * whole theme, discarding font, size and colours set by earlier lines; later lines still apply on
 * top.
 */
#include "tovui/theme/theme.h"

#include "base/env.h"
#include "base/files.h"
#include "base/text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tovui {

namespace {

// Forces alpha to 0xff so every palette entry is opaque.
tovui_color hex(uint32_t rgb) { return tovui_color_from_argb(0xff000000u | rgb); }

struct SlotName {
    const char* name;
    int slot;
};
// Only these named slots can be set by name; the spare slots are reachable only as slotN.
constexpr SlotName kSlotNames[] = {
    {"bg", TOVUI_BG},           {"surface", TOVUI_SURFACE},       {"toolbar", TOVUI_TOOLBAR},
    {"panel", TOVUI_PANEL},     {"pane", TOVUI_PANE},             {"row_alt", TOVUI_ROW_ALT},
    {"display", TOVUI_DISPLAY}, {"button", TOVUI_BUTTON},         {"text_label", TOVUI_TEXT_LABEL},
    {"text", TOVUI_TEXT},       {"text_muted", TOVUI_TEXT_MUTED}, {"accent", TOVUI_ACCENT},
    {"on_accent", TOVUI_ON_ACCENT}, {"focus", TOVUI_FOCUS},       {"border", TOVUI_BORDER},
    {"divider", TOVUI_DIVIDER}, {"danger", TOVUI_DANGER},
};

// Slots in order 0..27; the spare slots copy a neighbour.
tovui_theme_data make_theme(const uint32_t (&rgb)[TOVUI_COLOR_SLOTS]) {
    tovui_theme_data t{};
    t.base_font_px = 0;
    t.text_scale = 1.0;
    for (int i = 0; i < TOVUI_COLOR_SLOTS; ++i) t.colors[i] = hex(rgb[i]);
    return t;
}

int slot_of(std::string_view key) {
    // Accepts "slot" plus one or two digits: "slot27" gives 27 and "slot28" gives -1. "slot" alone
    // or "slot123" fails the size check, falls to the name table and gets -1.
    if (key.substr(0, 4) == "slot" && key.size() > 4 && key.size() <= 6) {
        int n = 0;
        for (char c : key.substr(4)) {
            if (c < '0' || c > '9') return -1;
            n = n * 10 + (c - '0');
        }
        return n < TOVUI_COLOR_SLOTS ? n : -1;
    }
    for (const auto& s : kSlotNames)
        if (key == s.name) return s.slot;
    return -1;
}

// Copies the view so strtod sees a NUL terminator. Trailing characters, an empty string or a range
// error make it fail. "nan" and "inf" parse, but the callers' range checks reject them.
bool parse_double(std::string_view v, double& out) {
    std::string s(v);
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || errno != 0) return false;
    out = d;
    return true;
}

}  // namespace

tovui_theme_data dark_theme() {
    static const uint32_t rgb[TOVUI_COLOR_SLOTS] = {
        0x1e1f24, 0x25262c, 0x2b2c33, 0x2d2e35, 0x2f3038, 0x272830, 0x2c2d35, 0x1a2320,
        0x1a2320, 0x3a3c46, 0x41434e, 0x484a56, 0x34363f, 0x303139, 0x101114, 0xe8e8ec,
        0x9a9ca6, 0x3d7eff, 0xffffff, 0xf0a830, 0x4fb3ff, 0x5d8cff, 0x4a4c58, 0x3a3c46,
        0x46d18a, 0x7fd1a0, 0xf0c040, 0xe05252};
    return make_theme(rgb);
}

tovui_theme_data light_theme() {
    static const uint32_t rgb[TOVUI_COLOR_SLOTS] = {
        0xf4f5f7, 0xffffff, 0xe6e8ec, 0xeceef1, 0xf0f1f4, 0xfafbfc, 0xf2f4f6, 0xe4ece6,
        0xe4ece6, 0xe1e4ea, 0xd8dce3, 0xcfd4dc, 0xe9ecf0, 0xf6f7f9, 0x101114, 0x1d1f24,
        0x5f636e, 0x2f6fe8, 0xffffff, 0xc77d00, 0x0a78c2, 0x4a78e0, 0xb8bdc7, 0xd3d7de,
        0x1c9e5c, 0x3c9a66, 0xb88400, 0xc83232};
    return make_theme(rgb);
}

bool parse_hex_color(std::string_view s, tovui_color& out) {
    if (s.empty() || s.front() != '#') return false;
    s.remove_prefix(1);
    if (s.size() != 6 && s.size() != 8) return false;
    uint32_t v = 0;
    for (char c : s) {
        int d = base::hex_digit_value(c);
        if (d < 0) return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    // The 8-digit form is RRGGBBAA, rotated to AARRGGBB: "#11223344" gives v = 0x11223344 and argb
    // 0x44112233.
    uint32_t argb = s.size() == 6 ? (0xff000000u | v) : ((v & 0xff) << 24 | v >> 8);
    out = tovui_color_from_argb(argb);
    return true;
}

void apply_theme_text(tovui_theme_data& theme, std::string_view text, bool palette_allowed) {
    text = base::without_bom(text);
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = base::trim(text.substr(0, nl));
        // A last line without a newline is still taken, and the loop then ends on the empty view.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (line.empty() || line.front() == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = base::trim(line.substr(0, eq));
        std::string_view value = base::trim(line.substr(eq + 1));
        if (key == "palette") {
            if (!palette_allowed) continue;
            // Any other palette value is ignored and leaves the theme unchanged.
            if (value == "dark") theme = dark_theme();
            else if (value == "light") theme = light_theme();
        } else if (key == "font") {
            // Cuts the font name to 63 bytes so the terminator always fits.
            size_t n = std::min(value.size(), sizeof theme.font_family - 1);
            std::memcpy(theme.font_family, value.data(), n);
            theme.font_family[n] = '\0';
        } else if (key == "base_px") {
            double d = 0;
            // Truncates toward zero: 12.9 becomes 12, and 0 leaves the size unset.
            if (parse_double(value, d) && d >= 0 && d <= 400) theme.base_font_px = static_cast<int32_t>(d);
        } else if (key == "text_scale") {
            double d = 0;
            if (parse_double(value, d) && d > 0 && d <= 8) theme.text_scale = d;
        } else if (int slot = slot_of(key); slot >= 0) {
            tovui_color c;
            if (parse_hex_color(value, c)) theme.colors[slot] = c;
        }
    }
}

std::string config_dir() {
    if (const char* xdg = base::env_nonempty("XDG_CONFIG_HOME")) return std::string(xdg) + "/orven";
    return base::home_dir() + "/.config/orven";
}

std::string theme_file_path() { return config_dir() + "/tovui-theme.conf"; }

tovui_theme_data load_theme() {
    // TOVUI_THEME chooses the palette over the file's palette= line; the file's other settings still apply.
    const char* env = std::getenv("TOVUI_THEME");
    bool env_light = env && std::strcmp(env, "light") == 0;
    bool env_dark = env && std::strcmp(env, "dark") == 0;
    // Any TOVUI_THEME value other than "light" or "dark" still starts dark but lets the file's
    // palette= line choose.
    tovui_theme_data theme = env_light ? light_theme() : dark_theme();
    // A theme file is tiny: anything over 64 KiB, a FIFO or a device is none (and never blocks the start).
    std::string text;
    base::read_regular_file(theme_file_path(), text, 65536);
    // The file may pick a palette only when the environment did not name one.
    apply_theme_text(theme, text, !(env_light || env_dark));
    if (const char* ts = base::env_nonempty("TOVUI_TEXT_SCALE")) {
        double d = 0;
        if (parse_double(ts, d) && d > 0 && d <= 8) theme.text_scale = d;
    }
    return theme;
}

}  // namespace tovui
