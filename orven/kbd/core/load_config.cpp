/*
 * Fills a kbd_config at start-up. It sets the defaults first, then applies keyboard.conf when that
 * file can be read. Otherwise it seeds the config from the layouts and variants in the X server's
 * rules names. Any failure along the way leaves the defaults in place.
 */
#include "orven/kbd/core/load_config.h"

#include "orven/kbd/core/rules_names.h"
#include "orven/kbd/core/text_util.h"
#include "orven/kbd/core/x_server.h"
#include "orven/kbd/files/keyboard_conf.h"

namespace kbd {

void load_keyboard_config(kbd_config& config) {
    orven_kbd_cfg_init_default(config);
    const std::string path = keyboard_conf_path();
    if (!path.empty()) {
        if (const std::optional<std::string> text = read_file(path)) {
            parse_keyboard_conf(*text, config);
            // A readable keyboard.conf wins even when none of its lines is usable; the server is
            // not asked.
            return;
        }
    }
    const std::optional<std::string> rules = read_xkb_rules_prop(nullptr);
    if (!rules) return;
    const auto layouts = orven_kbd_rules_field(*rules, rules_field_layouts);
    // A server with no layouts field, or an empty one, keeps the default "us".
    if (!layouts || layouts->empty()) return;
    const auto variants = orven_kbd_rules_field(*rules, rules_field_variants);
    seed_from_rules(config, *layouts, variants.value_or(std::string_view()));
}

}  // namespace kbd
