/*
 * Checks layout names and splits them into parts. A name is either an input method, "fcitx5:"
 * followed by 1 to 47 letters, digits, '_', '.' or '-', or an XKB name. An XKB name is a base of 1
 * to 47 letters, digits, '_', '-' or '/' that neither starts nor ends with '/', optionally
 * followed by one "(variant)" of 1 to 31 letters, digits, '_' or '-'. split_layout and
 * fcitx5_item_name do no checking of their own and work on whatever text they get.
 * code_from_source accepts any text.
 */
#include "orven/kbd/core/layout_name.h"

namespace kbd {
namespace {

bool is_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool im_name_char(char c) { return is_alnum(c) || c == '_' || c == '.' || c == '-'; }
bool layout_char(char c) { return is_alnum(c) || c == '_' || c == '-' || c == '/'; }
bool variant_char(char c) { return is_alnum(c) || c == '_' || c == '-'; }

template <typename Pred>
bool all_of(std::string_view text, Pred pred) {
    for (char c : text) {
        if (!pred(c)) return false;
    }
    return true;
}

bool im_name_valid(std::string_view name) {
    return !name.empty() && name.size() <= 47 && all_of(name, im_name_char);
}

bool xkb_name_valid(std::string_view layout) {
    std::string_view base = layout;
    const size_t open = layout.find('(');
    if (open != std::string_view::npos) {
        // One '(' and one ')', the ')' closing the name.
        if (layout.back() != ')' || layout.find(')') != layout.size() - 1) return false;
        // The length drops both the '(' and the final ')': for "de(neo)", open is 2 and size is 7,
        // so this is substr(3, 3) = "neo".
        const std::string_view variant = layout.substr(open + 1, layout.size() - open - 2);
        if (variant.empty() || variant.size() > 31 || !all_of(variant, variant_char)) return false;
        base = layout.substr(0, open);
    } else if (layout.find(')') != std::string_view::npos) {
        return false;
    }
    if (base.empty() || base.size() > 47 || !all_of(base, layout_char)) return false;
    // Names such as "/path" or "custom/" fail here even though every character is allowed.
    return base.front() != '/' && base.back() != '/';
}

}  // namespace

// substr clamps to the text's size, so text shorter than the prefix compares unequal instead of
// throwing.
bool is_input_method(std::string_view layout) { return layout.substr(0, im_prefix.size()) == im_prefix; }

bool orven_kbd_layout_valid(std::string_view layout) {
    // The 63-character limit covers the whole name, "fcitx5:" prefix included.
    if (layout.empty() || layout.size() > layout_name_max) return false;
    // ".." is refused anywhere in the name, although input method names allow '.' and XKB bases
    // allow '/'.
    if (layout.find("..") != std::string_view::npos) return false;
    if (is_input_method(layout)) return im_name_valid(layout.substr(im_prefix.size()));
    return xkb_name_valid(layout);
}

layout_parts split_layout(std::string_view layout) {
    layout_parts parts;
    if (is_input_method(layout)) {
        parts.im = true;
        parts.base = layout.substr(im_prefix.size());
    } else {
        const size_t open = layout.find('(');
        if (open == std::string_view::npos) {
            parts.base = layout;
        } else {
            parts.base = layout.substr(0, open);
            std::string_view rest = layout.substr(open + 1);
            const size_t close = rest.find(')');
            // If ')' is missing, find gives npos and substr takes the rest, so "de(neo" still
            // yields the variant "neo".
            parts.variant = rest.substr(0, close);
        }
    }
    const size_t slash = parts.base.rfind('/');
    // With "custom/my" as the base, short_name is "my"; a base without '/' is its own short name.
    parts.short_name = slash == std::string::npos ? parts.base : parts.base.substr(slash + 1);
    return parts;
}

std::string fcitx5_item_name(std::string_view layout) {
    const layout_parts parts = split_layout(layout);
    if (parts.im) return parts.base;
    // "de(nodeadkeys)" becomes "keyboard-de-nodeadkeys", and "custom/my" becomes "keyboard-my".
    std::string name = "keyboard-" + parts.short_name;
    if (!parts.variant.empty()) name += "-" + parts.variant;
    return name;
}

std::string code_from_source(std::string_view source) {
    if (is_input_method(source)) source.remove_prefix(im_prefix.size());
    const size_t slash = source.rfind('/');
    // The prefix is dropped only when something follows the last '/'. For "abc/" nothing is
    // removed, and the loop skips the '/' to give "abc".
    if (slash != std::string_view::npos && slash + 1 < source.size()) source.remove_prefix(slash + 1);
    std::string code;
    for (char c : source) {
        // The code stops at a variant or after five kept characters. "Dvorak-Intl(x)" gives
        // "dvora", because punctuation is skipped and capitals are lowered.
        if (c == '(' || code.size() == 5) break;
        if (c >= 'A' && c <= 'Z') {
            code += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            code += c;
        }
    }
    // Text with no letter or digit before any '(' yields "us".
    return code.empty() ? "us" : code;
}

}  // namespace kbd
