/*
 * Keeps the configuration's invariants on insertion and builds a configuration from defaults or
 * from an X server's rules names. seed_from_rules fills a fresh config, so a failed seed leaves
 * the caller's config untouched.
 */
#include "orven/kbd/core/keyboard_config.h"

#include <algorithm>

#include "orven/kbd/core/layout_name.h"
#include "orven/kbd/core/text_util.h"

namespace kbd {

// Returns false for an invalid layout, a duplicate, or an addition past max_layouts.
bool orven_kbd_cfg_add(kbd_config& config, std::string_view layout) {
    if (!orven_kbd_layout_valid(layout)) return false;
    if (std::find(config.layouts.begin(), config.layouts.end(), layout) != config.layouts.end()) return false;
    if (config.layouts.size() >= max_layouts) return false;
    config.layouts.emplace_back(layout);
    return true;
}

void orven_kbd_cfg_init_default(kbd_config& config) {
    config.backend = kbd_backend_choice::BACKEND_AUTO;
    config.layouts.assign(1, "us");
}

const char* backend_name(kbd_backend_choice backend) {
    switch (backend) {
        case kbd_backend_choice::BACKEND_XKB: return "xkb";
        case kbd_backend_choice::BACKEND_FCITX5: return "fcitx5";
        // Any other value, including BACKEND_AUTO, reads as auto.
        default: return "auto";
    }
}

bool seed_from_rules(kbd_config& config, std::string_view layouts, std::string_view variants) {
    if (layouts.empty()) return false;
    kbd_config fresh;
    // The backend choice carries over; only the list is replaced.
    fresh.backend = config.backend;
    const std::vector<std::string_view> layout_list = split(layouts, ',');
    const std::vector<std::string_view> variant_list =
        variants.empty() ? std::vector<std::string_view>() : split(variants, ',');
    // Variants pair with layouts by position: layouts us,de with variants dvorak give us(dvorak)
    // and de. An empty name is skipped, and a layout the add refuses is dropped silently.
    for (size_t i = 0; i < layout_list.size(); ++i) {
        const std::string_view name = base::trim(layout_list[i].substr(0, layout_name_max), line_blanks);
        const std::string_view variant =
            i < variant_list.size() ? base::trim(variant_list[i].substr(0, layout_name_max), line_blanks)
                                    : std::string_view();
        if (name.empty()) continue;
        std::string layout(name);
        if (!variant.empty()) layout.append("(").append(variant).append(")");
        orven_kbd_cfg_add(fresh, layout);
    }
    if (fresh.layouts.empty()) return false;
    config = std::move(fresh);
    return true;
}

}  // namespace kbd
