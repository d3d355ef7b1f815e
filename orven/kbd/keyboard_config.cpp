/*
 * Keeps a kbd_config, its backend and ordered layout list, and reads and writes it as
 * keyboard.conf text. orven_kbd_cfg_add is the gate through which parse_layouts and
 * seed_from_rules add names: only valid, new names enter, up to max_layouts. seed_from_rules
 * builds a config from the server's comma-separated layouts and variants, and it replaces the
 * caller's config only when something usable results.
 */
#include "orven/kbd/keyboard_config.h"

#include <algorithm>

#include "orven/kbd/kbd_paths.h"
#include "orven/kbd/layout_name.h"
#include "orven/kbd/safe_write.h"
#include "orven/kbd/text_util.h"

namespace kbd {
namespace {

std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

void parse_layouts(std::string_view value, kbd_config& config) {
    config.layouts.clear();
    for (std::string_view piece : split(value, ',')) {
        piece = trim_view(piece);
        if (!piece.empty()) orven_kbd_cfg_add(config, piece);
    }
    if (config.layouts.empty()) config.layouts.emplace_back("us");
}

}  // namespace

// The checks run in order: validity, then duplicates, then room. Any failure returns false and
// leaves the list unchanged.
bool orven_kbd_cfg_add(kbd_config& config, std::string_view layout) {
    if (!orven_kbd_layout_valid(layout)) return false;
    if (std::find(config.layouts.begin(), config.layouts.end(), layout) != config.layouts.end()) return false;
    if (config.layouts.size() >= max_layouts) return false;
    config.layouts.emplace_back(layout);
    return true;
}

void orven_kbd_cfg_init_default(kbd_config& config) {
    config.backend = backend_auto;
    // The default is the auto backend with the single layout "us".
    config.layouts.assign(1, "us");
}

const char* backend_name(int32_t backend) {
    switch (backend) {
        case backend_xkb: return "xkb";
        case backend_fcitx5: return "fcitx5";
        // Any unknown value prints as "auto", which the parser also reads back as auto.
        default: return "auto";
    }
}

void parse_keyboard_conf(std::string_view text, kbd_config& config) {
    for (std::string_view line : lines_with_ends(text)) {
        // trim_view also removes the '\n' that lines_with_ends leaves on each line.
        line = trim_view(line);
        if (line.empty() || line.front() == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim_view(line.substr(0, eq));
        const std::string_view value = unquote(trim_view(line.substr(eq + 1)));
        if (key == "BACKEND") {
            // The match is case-sensitive; any other value means auto.
            config.backend = value == "xkb" ? backend_xkb : value == "fcitx5" ? backend_fcitx5 : backend_auto;
        } else if (key == "LAYOUTS") {
            parse_layouts(value, config);
        }
    }
}

std::string format_keyboard_conf(const kbd_config& config) {
    std::string text = "# Managed by orven-kbd\nBACKEND=";
    text += backend_name(config.backend);
    text += "\nLAYOUTS=";
    for (size_t i = 0; i < config.layouts.size(); ++i) {
        if (i) text += ',';
        text += config.layouts[i];
    }
    text += '\n';
    return text;
}

// A fresh config is built so that the caller's list is replaced only when at least one layout
// survives; the backend is carried over.
bool seed_from_rules(kbd_config& config, std::string_view layouts, std::string_view variants) {
    if (layouts.empty()) return false;
    kbd_config fresh;
    fresh.backend = config.backend;
    // Layouts and variants pair up by position: "us,de" with ",nodeadkeys" gives "us" and
    // "de(nodeadkeys)".
    const std::vector<std::string_view> layout_list = split(layouts, ',');
    const std::vector<std::string_view> variant_list =
        variants.empty() ? std::vector<std::string_view>() : split(variants, ',');
    for (size_t i = 0; i < layout_list.size(); ++i) {
        // Each piece is cut to 63 characters before trimming; orven_kbd_cfg_add then rejects a
        // combined name that is too long or malformed.
        const std::string_view base = trim_view(layout_list[i].substr(0, layout_name_max));
        const std::string_view variant =
            i < variant_list.size() ? trim_view(variant_list[i].substr(0, layout_name_max)) : std::string_view();
        // An empty layout position is skipped, but its variant is used up with it, so the pairing
        // of later layouts stays aligned.
        if (base.empty()) continue;
        std::string layout(base);
        if (!variant.empty()) layout.append("(").append(variant).append(")");
        // Invalid names and duplicates are dropped silently; the result is not needed.
        orven_kbd_cfg_add(fresh, layout);
    }
    // When nothing usable is found, the caller's config is left untouched.
    if (fresh.layouts.empty()) return false;
    config = std::move(fresh);
    return true;
}

std::string keyboard_conf_path() { return suite_config_file("keyboard.conf"); }

bool save_keyboard_config(const kbd_config& config) {
    const std::string path = keyboard_conf_path();
    // An empty path or an empty layout list means nothing is written.
    if (path.empty() || config.layouts.empty()) return false;
    if (!make_parent_dirs(path, true)) return false;
    return replace_file(path, format_keyboard_conf(config));
}

}  // namespace kbd
