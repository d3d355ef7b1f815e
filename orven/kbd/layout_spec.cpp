/*
 * Validates and dissects layout specs. orven_kbd_spec_valid rejects empty text, text over spec_max
 * and any "..". It then checks the "fcitx5:" form by input-method name rules and any other text as
 * an XKB layout with an optional parenthesised variant. split_spec, fcitx5_item_name and
 * code_from_source derive names from a spec without checking it, so their results for invalid text
 * are whatever the slicing gives.
 */
#include "orven/kbd/layout_spec.h"

namespace kbd {
namespace {

// ASCII ranges only, so no byte of a multi-byte UTF-8 character counts as a letter or digit.
bool is_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool im_name_char(char c) { return is_alnum(c) || c == '_' || c == '.' || c == '-'; }
// '/' is allowed inside a layout for path-like names; xkb_spec_valid forbids it only at either
// end.
bool layout_char(char c) { return is_alnum(c) || c == '_' || c == '-' || c == '/'; }
bool variant_char(char c) { return is_alnum(c) || c == '_' || c == '-'; }

template <typename Pred>
bool all_of(std::string_view text, Pred pred) {
    for (char c : text) {
        if (!pred(c)) return false;
    }
    return true;
}

// The name after the prefix is 1 to 47 characters; '.' is allowed here because the caller has
// already rejected "..".
bool im_spec_valid(std::string_view name) {
    return !name.empty() && name.size() <= 47 && all_of(name, im_name_char);
}

bool xkb_spec_valid(std::string_view spec) {
    std::string_view layout = spec;
    const size_t open = spec.find('(');
    if (open != std::string_view::npos) {
        // One '(' and one ')', the ')' closing the spec.
        if (spec.back() != ')' || spec.find(')') != spec.size() - 1) return false;
        // For "de(nodeadkeys)" open is 2 and size is 14, so this is substr(3, 10) = "nodeadkeys".
        // A second '(' would land in the variant and fail variant_char.
        const std::string_view variant = spec.substr(open + 1, spec.size() - open - 2);
        if (variant.empty() || variant.size() > 31 || !all_of(variant, variant_char)) return false;
        layout = spec.substr(0, open);
    } else if (spec.find(')') != std::string_view::npos) {
        return false;
    }
    if (layout.empty() || layout.size() > 47 || !all_of(layout, layout_char)) return false;
    // Interior slashes pass ("custom/path"), but a leading or trailing one does not.
    return layout.front() != '/' && layout.back() != '/';
}

}  // namespace

bool spec_is_im(std::string_view spec) { return spec.substr(0, im_prefix.size()) == im_prefix; }

bool orven_kbd_spec_valid(std::string_view spec) {
    if (spec.empty() || spec.size() > spec_max) return false;
    // ".." is refused for both forms before the dispatch below.
    if (spec.find("..") != std::string_view::npos) return false;
    if (spec_is_im(spec)) return im_spec_valid(spec.substr(im_prefix.size()));
    return xkb_spec_valid(spec);
}

spec_parts split_spec(std::string_view spec) {
    spec_parts parts;
    if (spec_is_im(spec)) {
        parts.im = true;
        parts.base = spec.substr(im_prefix.size());
    } else {
        const size_t open = spec.find('(');
        if (open == std::string_view::npos) {
            parts.base = spec;
        } else {
            parts.base = spec.substr(0, open);
            std::string_view rest = spec.substr(open + 1);
            const size_t close = rest.find(')');
            // When no ')' follows, find gives npos and the variant is the whole remainder after
            // '('.
            parts.variant = rest.substr(0, close);
        }
    }
    const size_t slash = parts.base.rfind('/');
    // This is applied to input methods too, so "fcitx5:a/b" gets short_name "b".
    parts.short_name = slash == std::string::npos ? parts.base : parts.base.substr(slash + 1);
    return parts;
}

// Examples: "us(intl)" gives "keyboard-us-intl", "custom/path" gives "keyboard-path", and
// "fcitx5:mozc" gives "mozc".
std::string fcitx5_item_name(std::string_view spec) {
    const spec_parts parts = split_spec(spec);
    if (parts.im) return parts.base;
    std::string name = "keyboard-" + parts.short_name;
    if (!parts.variant.empty()) name += "-" + parts.variant;
    return name;
}

// Strips the prefix and any directory part, then keeps ASCII letters (lowered) and digits up to
// the first '(' or five kept characters. Examples: "custom/Path(x)" gives "path", "u.s" gives "us"
// and "hangul" gives "hangu".
std::string code_from_source(std::string_view source) {
    if (source.substr(0, im_prefix.size()) == im_prefix) source.remove_prefix(im_prefix.size());
    const size_t slash = source.rfind('/');
    // The slash is cut only when something follows it, so "abc/" is scanned whole and yields
    // "abc".
    if (slash != std::string_view::npos && slash + 1 < source.size()) source.remove_prefix(slash + 1);
    std::string code;
    for (char c : source) {
        if (c == '(' || code.size() == 5) break;
        if (c >= 'A' && c <= 'Z') {
            code += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            code += c;
        }
    }
    // When nothing is kept, for example for "(" or "..", the result is "us".
    return code.empty() ? "us" : code;
}

}  // namespace kbd
