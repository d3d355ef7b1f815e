/*
 * Builds the texts of three fcitx5 files as strings, from the old text where there is one and from
 * the config; none of these functions touches the disk. rewrite_fcitx5_config walks the old config
 * line by line, tracking which section each line is in. It replaces the trigger key section with a
 * fixed block and forces EnumerateWithTriggerKeys in [Hotkey], and it appends either section when
 * absent. make_fcitx5_profile turns the layouts into one fcitx5 group. rewrite_xcb_conf sets one
 * key and keeps the other lines.
 */
#include "orven/kbd/files/fcitx5_files.h"

#include <algorithm>
#include <vector>

#include "orven/kbd/core/layout_name.h"
#include "orven/kbd/core/text_util.h"

namespace {

// The section of fcitx5's config a line is in, as the rewrite sees it.
enum class kbd_fcitx5_section { SECTION_OTHER, SECTION_HOTKEY, SECTION_TRIGGER_KEYS };

}  // namespace

namespace kbd {
namespace {

constexpr std::string_view hotkey_header = "[Hotkey]";
constexpr std::string_view trigger_header = "[Hotkey/TriggerKeys]";
// This block stands in for the header line; the other keys under [Hotkey] are copied after it.
constexpr std::string_view hotkey_block = "[Hotkey]\nEnumerateWithTriggerKeys=True\n";
constexpr std::string_view trigger_block = "[Hotkey/TriggerKeys]\n0=Control+space\n";
constexpr std::string_view xcb_key = "Allow Overriding System XKB Settings";

}  // namespace

std::string rewrite_fcitx5_config(const std::optional<std::string>& old) {
    std::string out;
    bool saw_hotkey = false;
    bool saw_trigger = false;
    // The BOM is stripped so that a header on the first line still matches exactly.
    const std::string_view text = old ? base::without_bom(*old) : std::string_view();
    if (!text.empty()) {
        kbd_fcitx5_section section = kbd_fcitx5_section::SECTION_OTHER;
        for (std::string_view line : lines_with_ends(text)) {
            const std::string_view trimmed = base::trim(line, line_blanks);
            // Any trimmed line starting with '[' opens a new section and ends the previous one; a
            // repeated header gets its block again.
            if (!trimmed.empty() && trimmed.front() == '[') {
                if (trimmed == hotkey_header) {
                    section = kbd_fcitx5_section::SECTION_HOTKEY;
                    saw_hotkey = true;
                    out += hotkey_block;
                } else if (trimmed == trigger_header) {
                    section = kbd_fcitx5_section::SECTION_TRIGGER_KEYS;
                    saw_trigger = true;
                    out += trigger_block;
                } else {
                    section = kbd_fcitx5_section::SECTION_OTHER;
                    out += line;
                }
                continue;
            }
            // Every old line of the trigger key section is dropped, so Control+space is the only
            // trigger left.
            if (section == kbd_fcitx5_section::SECTION_TRIGGER_KEYS) continue;
            // In [Hotkey], only the EnumerateWithTriggerKeys key is removed, since the block
            // already sets it; other keys stay.
            if (section == kbd_fcitx5_section::SECTION_HOTKEY &&
                starts_with_key(trimmed, "EnumerateWithTriggerKeys")) {
                continue;
            }
            out += line;
        }
    }
    // Missing sections go at the end after a blank line, so an absent or empty old file gives text
    // starting with "\n".
    if (!saw_hotkey) out += "\n" + std::string(hotkey_block);
    if (!saw_trigger) out += "\n" + std::string(trigger_block);
    return out;
}

fcitx5_profile make_fcitx5_profile(const kbd_config& config) {
    std::vector<std::string> items;
    for (const std::string& layout : config.layouts) {
        // The list holds at most max_layouts items. Invalid names are skipped, and names that map
        // to the same item, such as "custom/x" and "other/x" (both "keyboard-x"), appear once.
        if (items.size() == max_layouts) break;
        if (!orven_kbd_layout_valid(layout)) continue;
        std::string name = fcitx5_item_name(layout);
        if (std::find(items.begin(), items.end(), name) == items.end()) items.push_back(std::move(name));
    }
    // With no usable layout, the profile still has one keyboard item.
    if (items.empty()) items.emplace_back("keyboard-us");

    constexpr std::string_view keyboard_prefix = "keyboard-";
    fcitx5_profile profile;
    std::string default_layout = "us";
    bool default_set = false;
    for (const std::string& item : items) {
        // Only "keyboard-" items are counted. The first of them gives the default layout: for the
        // items "mozc" and "keyboard-de-neo", Default Layout is "de-neo".
        if (item.compare(0, keyboard_prefix.size(), keyboard_prefix) != 0) continue;
        ++profile.keyboard_items;
        if (!default_set) {
            default_layout = item.substr(keyboard_prefix.size());
            default_set = true;
        }
    }
    // DefaultIM is the first item, whether it is an input method or a keyboard; Default Layout
    // stays "us" only when no keyboard item exists.
    profile.text = "[Groups/0]\nName=Default\nDefault Layout=" + default_layout + "\nDefaultIM=" + items.front() +
                   "\n\n";
    for (size_t i = 0; i < items.size(); ++i) {
        // Items are numbered from 0 in list order, each with an empty Layout.
        profile.text += "[Groups/0/Items/" + std::to_string(i) + "]\nName=" + items[i] + "\nLayout=\n\n";
    }
    profile.text += "[GroupOrder]\n0=Default\n";
    return profile;
}

std::string rewrite_xcb_conf(const std::optional<std::string>& old, bool allow_override) {
    const std::string key_line = std::string(xcb_key) + "=" + (allow_override ? "True" : "False") + "\n";
    // With no old text, the file holds just the key line.
    if (!old) return key_line;
    std::string kept;
    bool key_written = false;
    for (std::string_view line : lines_with_ends(base::without_bom(*old))) {
        const std::string_view trimmed = base::trim(line, line_blanks);
        // Any [XCB] header line is left out of the output.
        if (trimmed == "[XCB]") continue;
        if (starts_with_key(trimmed, xcb_key)) {
            // The first line with the key is replaced in place, and later ones are dropped.
            if (!key_written) kept += key_line;
            key_written = true;
            continue;
        }
        kept += line;
    }
    // When the key was nowhere in the old text, its line goes first.
    return key_written ? kept : key_line + kept;
}

}  // namespace kbd
