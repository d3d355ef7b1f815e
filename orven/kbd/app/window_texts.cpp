/*
 * Gives the window's texts, translated at each call, so that the drawing and the minimum-size
 * measuring see the same strings and a language reload shows up on the next call. Codes are shown
 * upper case and cut to a fixed length. Plural forms follow the count, and layouts without a
 * catalogue entry fall back to their configured name.
 */
#include "orven/kbd/app/window_texts.h"

#include <cstdio>

#include "orven/kbd/core/catalogue.h"
#include "tovui/tovui.h"

namespace kbd {

std::string upper_code(const std::string& code) {
    // The code is cut to 11 bytes before upper-casing. Only ASCII a to z change, and other bytes
    // are kept as they are.
    std::string upper = code.substr(0, 11);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::string shown_code(const kbd_app& app, const std::string& layout) {
    return upper_code(code_of_layout(app, layout));
}

std::string header_subtitle(bool fcitx5, const std::string& code) {
    return std::string(fcitx5 ? "Fcitx5" : "XKB") + ": " + code + " | Ctrl+Space";
}

std::string active_heading(int count) {
    char heading[160];
    // The plural form is chosen by count, and snprintf cuts the result to 159 bytes.
    std::snprintf(heading, sizeof heading, tovui_trn("%s (%d layout)", "%s (%d layouts)", count),
                  tovui_tr("Active Layouts"), count);
    return heading;
}

std::string active_label(const kbd_app& app, const std::string& layout) {
    const kbd_catalog_item* entry = catalogue_entry(app, layout);
    // Without a catalogue entry the label is the configured string, untranslated.
    return entry ? tovui_tr(entry->name.c_str()) : layout;
}

const char* window_title() { return tovui_tr("ORVEN Keyboard Layouts"); }
const char* switch_label() { return tovui_tr("Switch (Ctrl+Space)"); }
const char* active_marker() { return tovui_trc("kbd", "Active"); }
const char* active_hint() { return tovui_tr("Ctrl+Space switches layouts"); }
const char* catalogue_heading() { return tovui_tr("Available Layouts & IMEs"); }
const char* search_placeholder() { return tovui_tr("Search language, code, or IME..."); }
const char* no_match_text() { return tovui_tr("No matching keyboard layouts"); }
const char* add_label() { return tovui_tr("+ Add"); }
const char* apply_label() { return tovui_tr("Apply & Save"); }

// Only "Auto" is translated, because the backend names stay the same in every language.
std::array<const char*, 3> backend_labels() { return {tovui_tr("Auto"), "XKB", "Fcitx5"}; }

std::array<const char*, 3> active_button_labels() { return {tovui_tr("Up"), tovui_tr("Down"), tovui_tr("Remove")}; }

std::array<const char*, 3> status_texts() {
    return {tovui_tr("Fcitx5 not installed — using XKB"), tovui_tr("Fcitx5 detected (running)"),
            tovui_tr("Fcitx5 detected (stopped)")};
}

const char* status_text(bool installed, bool running) {
    const std::array<const char*, 3> texts = status_texts();
    // Not installed comes first, whatever the running flag says.
    return !installed ? texts[0] : running ? texts[1] : texts[2];
}

}  // namespace kbd
