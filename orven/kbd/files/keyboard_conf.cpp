/*
 * Reads and writes keyboard.conf, a KEY=VALUE text with BACKEND and LAYOUTS. parse_keyboard_conf
 * applies lines in order onto a config that already holds defaults. format_keyboard_conf writes
 * the canonical form. save_keyboard_config creates the directory and then replaces the file whole.
 */
#include "orven/kbd/files/keyboard_conf.h"

#include "orven/kbd/core/text_util.h"
#include "orven/kbd/files/kbd_paths.h"
#include "orven/kbd/files/safe_write.h"

namespace kbd {
namespace {

std::string_view unquote(std::string_view value) {
    // One matching pair of quotes is stripped: 'us,de' gives us,de, while a value opened with '"'
    // and closed with '\'' stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

void parse_layouts(std::string_view value, kbd_config& config) {
    // Each LAYOUTS line replaces the whole list, so the last such line wins.
    config.layouts.clear();
    for (std::string_view piece : split(value, ',')) {
        piece = base::trim(piece, line_blanks);
        // orven_kbd_cfg_add drops invalid names, duplicates and anything past max_layouts.
        if (!piece.empty()) orven_kbd_cfg_add(config, piece);
    }
    // A LAYOUTS line with no usable name falls back to "us", so the list is never left empty.
    if (config.layouts.empty()) config.layouts.emplace_back("us");
}

}  // namespace

void parse_keyboard_conf(std::string_view text, kbd_config& config) {
    for (std::string_view line : lines_with_ends(base::without_bom(text))) {
        line = base::trim(line, line_blanks);
        // Only whole-line comments exist; a '#' after a value is part of the value.
        if (line.empty() || line.front() == '#') continue;
        // The first '=' splits the line, so a value may itself contain '='.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = base::trim(line.substr(0, eq), line_blanks);
        const std::string_view value = unquote(base::trim(line.substr(eq + 1), line_blanks));
        if (key == "BACKEND") {
            // The match is case-sensitive; any other value, "XKB" included, means auto.
            config.backend = value == "xkb"      ? kbd_backend_choice::BACKEND_XKB
                             : value == "fcitx5" ? kbd_backend_choice::BACKEND_FCITX5
                                                 : kbd_backend_choice::BACKEND_AUTO;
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

std::string keyboard_conf_path() { return suite_config_file("keyboard.conf"); }

bool save_keyboard_config(const kbd_config& config) {
    const std::string path = keyboard_conf_path();
    // An empty layout list is refused, so a saved file always names a layout.
    if (path.empty() || config.layouts.empty()) return false;
    if (!make_parent_dirs(path, true)) return false;
    // replace_file writes through a temporary name, as set by file_options, so the old file stays
    // whole if writing fails.
    return static_cast<bool>(base::replace_file(path, format_keyboard_conf(config), file_options));
}

}  // namespace kbd
