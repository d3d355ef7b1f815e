// orven-kbd: keeps, applies and switches the session's keyboard layouts and
// input methods.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/options.h"
#include "base/std_fds.h"
#include "orven/kbd/app/status_line.h"
#include "orven/kbd/app/window.h"
#include "orven/kbd/core/apply.h"
#include "orven/kbd/core/backend_state.h"
#include "orven/kbd/core/catalogue.h"
#include "orven/kbd/core/load_config.h"
#include "orven/plat/locale.h"

namespace {

constexpr char kUsage[] = "Usage: orven-kbd [--apply | --toggle | --status | --help]\n";

}  // namespace

int main(int argc, char** argv) {
    base::reserve_standard_fds();
    orven_i18n_setup();
    bool apply = false;
    bool toggle = false;
    bool status = false;
    // The flags are only recorded here. After parsing, one mode runs in a fixed order: --apply,
    // then --toggle, then --status, else the window. So `--status --apply` applies. --help or -h
    // prints the usage and exits with 0 at once, before any config is read, wherever it appears.
    // Any other argument is warned about and skipped.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--apply") == 0) {
            apply = true;
        } else if (std::strcmp(argv[i], "--toggle") == 0) {
            toggle = true;
        } else if (std::strcmp(argv[i], "--status") == 0) {
            status = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            base::warn(base::ignored_argument_line("orven-kbd", argv[i]));
        }
    }

    // The config and the layout catalogue are loaded once, before dispatch, for every mode
    // including --status and the window.
    const auto app = std::make_unique<kbd::kbd_app>();
    kbd::load_keyboard_config(app->config);
    kbd::build_layout_catalogue(*app);

    if (apply) {
        std::string failure;
        // false means apply without saving first. On failure the first error text goes to stderr
        // and the exit status is 1.
        if (kbd::apply_keyboard_config(*app, false, failure)) return 0;
        std::fprintf(stderr, "orven-kbd: %s\n", failure.c_str());
        return 1;
    }
    if (toggle) {
        // With zero or one configured layout there is nothing to switch to, and that counts as
        // success.
        if (app->config.count() <= 1) return 0;
        std::string failure;
        if (kbd::switch_next_layout(*app, &failure)) return 0;
        std::fprintf(stderr, "orven-kbd: %s\n", failure.c_str());
        return 1;
    }
    if (status) {
        // Runtime state is read fresh so that the running flag and the active layout in the line
        // are current.
        kbd::refresh_runtime_state(*app);
        std::fputs(kbd::status_line(*app).c_str(), stdout);
        return 0;
    }
    return kbd::run_window(*app);
}
