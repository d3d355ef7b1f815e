// Layout names: the one text form in which every keyboard layout or input
// method is named ("us", "de(nodeadkeys)", "custom/path", "fcitx5:mozc").
#ifndef ORVEN_KBD_CORE_LAYOUT_NAME_H
#define ORVEN_KBD_CORE_LAYOUT_NAME_H

#include <string>
#include <string_view>

namespace kbd {

inline constexpr std::string_view im_prefix = "fcitx5:";
inline constexpr size_t layout_name_max = 63;

bool orven_kbd_layout_valid(std::string_view layout);

// Starts with "fcitx5:" (says nothing about validity).
bool is_input_method(std::string_view layout);

// Parts derived from a layout name. For an input method: base = IM name, no
// variant. For XKB: base = text before '(' (or the whole name), variant =
// text inside the parentheses. short_name = base after its last '/'.
struct layout_parts {
    bool im = false;
    std::string base;
    std::string variant;
    std::string short_name;
};
layout_parts split_layout(std::string_view layout);

// The name fcitx5 knows a layout by: the IM name, or "keyboard-<short>" /
// "keyboard-<short>-<variant>" for an XKB layout.
std::string fcitx5_item_name(std::string_view layout);

// Short code of at most five characters from a source text ("us" when
// nothing usable is left).
std::string code_from_source(std::string_view source);

}  // namespace kbd

#endif
