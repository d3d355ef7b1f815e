/*
 * Builds the single `--status` line as space-separated key=value pairs ending in a newline, with
 * the configured layouts joined by commas.
 */
#include "orven/kbd/app/status_line.h"

#include "orven/kbd/core/catalogue.h"

namespace kbd {

std::string status_line(const kbd_app& app) {
    // backend= is the backend in effect: fcitx5 only when it is installed and the choice is not
    // XKB. configured= keeps the choice itself.
    const bool fcitx5 = app.config.backend != kbd_backend_choice::BACKEND_XKB && app.fcitx5_installed;
    // A negative active index reads as the first layout. An index past the end gives an empty
    // active=.
    const int index = app.active_index < 0 ? 0 : app.active_index;
    const std::string active =
        index < app.config.count() ? app.config.layouts[static_cast<size_t>(index)] : std::string();
    std::string line = std::string("backend=") + (fcitx5 ? "fcitx5" : "xkb") +
                       " configured=" + backend_name(app.config.backend) +
                       " fcitx5_installed=" + (app.fcitx5_installed ? "1" : "0") +
                       " fcitx5_running=" + (app.fcitx5_running ? "1" : "0") + " active=" + active +
                       " code=" + code_of_layout(app, active) + " layouts=";
    for (int i = 0; i < app.config.count(); ++i) {
        if (i) line += ',';
        line += app.config.layouts[static_cast<size_t>(i)];
    }
    return line + "\n";
}

}  // namespace kbd
