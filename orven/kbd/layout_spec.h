// Layout specs: the one text form in which every keyboard layout or input
// method is named ("us", "de(nodeadkeys)", "custom/path", "fcitx5:mozc").
#ifndef ORVEN_KBD_LAYOUT_SPEC_H
#define ORVEN_KBD_LAYOUT_SPEC_H

#include <string>
#include <string_view>

namespace kbd {

inline constexpr std::string_view im_prefix = "fcitx5:";
inline constexpr size_t spec_max = 63;

bool orven_kbd_spec_valid(std::string_view spec);

// Starts with "fcitx5:" (says nothing about validity).
bool spec_is_im(std::string_view spec);

// Parts derived from a spec. For an input method: base = IM name, no
// variant. For XKB: base = text before '(' (or the whole spec), variant =
// text inside the parentheses. short_name = base after its last '/'.
struct spec_parts {
    bool im = false;
    std::string base;
    std::string variant;
    std::string short_name;
};
spec_parts split_spec(std::string_view spec);

// The name fcitx5 knows a spec by: the IM name, or "keyboard-<short>" /
// "keyboard-<short>-<variant>" for an XKB layout.
std::string fcitx5_item_name(std::string_view spec);

// Short code of at most five characters from a source text ("us" when
// nothing usable is left).
std::string code_from_source(std::string_view source);

}  // namespace kbd

#endif
