// The texts of the keyboard manager's window, translated: shared by the
// drawing and by the measuring of the window's minimum size, so that both
// see the same words.
#ifndef ORVEN_KBD_APP_WINDOW_TEXTS_H
#define ORVEN_KBD_APP_WINDOW_TEXTS_H

#include <array>
#include <string>

#include "orven/kbd/core/kbd_app.h"

namespace kbd {

// A code as the window shows it: upper case, at most 11 characters.
std::string upper_code(const std::string& code);
// The code shown for a configured layout.
std::string shown_code(const kbd_app& app, const std::string& layout);
// The header's subtitle for a backend and the active layout's shown code.
std::string header_subtitle(bool fcitx5, const std::string& code);
// The active list's heading for `count` layouts.
std::string active_heading(int count);
// An active row's label: the layout's catalogue name, else the layout as configured.
std::string active_label(const kbd_app& app, const std::string& layout);

const char* window_title();
const char* switch_label();
const char* active_marker();
const char* active_hint();
const char* catalogue_heading();
const char* search_placeholder();
const char* no_match_text();
const char* add_label();
const char* apply_label();
// The backend choices, by backend value.
std::array<const char*, 3> backend_labels();
// "Up", "Down", "Remove".
std::array<const char*, 3> active_button_labels();
// Every text the status line may show.
std::array<const char*, 3> status_texts();
const char* status_text(bool installed, bool running);

}  // namespace kbd

#endif
