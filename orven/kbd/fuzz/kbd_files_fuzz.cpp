// Feeds arbitrary bytes to every reader of text the user or another program
// may have written: keyboard.conf, the rules names, the fcitx5 files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "orven/kbd/core/keyboard_config.h"
#include "orven/kbd/core/layout_name.h"
#include "orven/kbd/core/rules_names.h"
#include "orven/kbd/files/fcitx5_files.h"
#include "orven/kbd/files/keyboard_conf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    kbd::kbd_config config;
    kbd::orven_kbd_cfg_init_default(config);
    kbd::parse_keyboard_conf(text, config);
    if (config.layouts.empty() || config.layouts.size() > kbd::max_layouts) __builtin_trap();
    for (const std::string& layout : config.layouts) {
        if (!kbd::orven_kbd_layout_valid(layout)) __builtin_trap();
        kbd::code_from_source(layout);
    }
    kbd::format_keyboard_conf(config);
    kbd::make_fcitx5_profile(config);

    for (int field = 0; field < 6; ++field) kbd::orven_kbd_rules_field(text, field);
    kbd::kept_xkb_options(text);
    kbd::rewrite_fcitx5_config(text);
    kbd::rewrite_xcb_conf(text, size % 2 == 0);
    return 0;
}
