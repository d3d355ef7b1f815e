// orven-quav: the programmable RPN calculator window.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/options.h"
#include "base/sigpipe.h"
#include "base/std_fds.h"
#include "base/text.h"
#include "orven/plat/locale.h"
#include "orven/quav/app/app.h"
#include "orven/quav/app/layout.h"
#include "orven/quav/app/window_size.h"
#include "orven/quav/core/rng.h"
#include "orven/quav/files/data_dirs.h"
#include "orven/quav/files/program_file.h"
#include "orven/quav/files/state_file.h"

namespace quav {

namespace {

constexpr char kUsage[] = "Usage: orven-quav [PROGRAM.rpn | --help]\n";

// After a theme change the translations reload, then the title, the function filter and the window
// sizes are redone.
void on_theme(tovui_window* win, void* ctx) {
    orven_i18n_reload(win);
    tovui_set_title(win, tovui_tr("ORVEN QUAV Calculator"));
    quav_app* app = static_cast<quav_app*>(ctx);
    rebuild_func_filter(app);
    apply_window_sizes(app, false);
    tovui_request_redraw(win);
}

void on_resize(tovui_window* win, int w, int h, void* ctx) {
    quav_app* app = static_cast<quav_app*>(ctx);
    bool wide = layout::is_wide(layout::logical(win, w), layout::logical(win, h));
    // Crossing the wide threshold keeps the same pane: wide tab 1 becomes compact tab 2 and back.
    // Compact tab 0 leaves wide_tab as it was, and wide tab 3 leaves compact_tab unchanged.
    if (wide != app->wide) {
        if (!wide && app->wide_tab <= 2) app->compact_tab = app->wide_tab + 1;
        if (wide && app->compact_tab > 0) app->wide_tab = app->compact_tab - 1;
        app->wide = wide;
    }
    tovui_request_redraw(win);
}

// Closing keeps what was typed: a pending entry is committed first.
void finish(quav_app* app) {
    app->model.running = false;
    if (app->model.entry_active) orven_quav_commit_entry(app->model);
    save_quav_state(app);
}

int on_close(tovui_window*, void* ctx) {
    finish(static_cast<quav_app*>(ctx));
    return 1;
}

}  // namespace

int run_program(int argc, char** argv) {
    const char* program = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // The first non-option argument is the program. Options other than --help and -h, and any
        // further arguments, are warned about and ignored.
        if (!program && !base::looks_like_option(argv[i]))
            program = argv[i];
        else
            base::warn(base::ignored_argument_line("orven-quav", argv[i]));
    }
    base::ignore_sigpipe();
    orven_i18n_setup();

    auto app = std::make_unique<quav_app>();
    orven_quav_state_init(app->model);
    // The generator is seeded from the clock before the saved state loads.
    app->model.rng_state = orven_quav_rand_seed_now();
    std::string state_path = orven_quav_user_dir() + "/state.tsv";
    base::copy_bounded(app->state_path, state_path);
    orven_quav_load_state(&app->model, app->state_path);

    char toast[192] = "";
    if (program) {
        if (orven_quav_load_program_file(&app->model, program)) {
            // The title is cut to 63 bytes so the toast fits its 192-byte buffer.
            std::snprintf(toast, sizeof toast, "%.63s (%d %s)", app->model.title, app->model.step_count,
                          tovui_tr("steps"));
        } else {
            // The model's own error message is preferred over the generic one.
            base::copy_bounded(toast, app->model.error[0] ? app->model.error : tovui_tr("Open failed"));
        }
    }
    app->func_category = -1;
    // Starts in the wide layout; on_resize switches to compact when the logical size is below the
    // wide minimum.
    app->wide = true;
    refresh_files(app.get());
    rebuild_func_filter(app.get());

    app->win = tovui_create("orven-quav", tovui_tr("ORVEN QUAV Calculator"), layout::kWindowWidth,
                            layout::kWindowHeight, false);
    if (!app->win) {
        std::fprintf(stderr, "orven-quav: cannot open a window\n");
        return 1;
    }
    tovui_handlers handlers{};
    handlers.on_draw = on_draw;
    handlers.on_key = on_key;
    handlers.on_ptr = on_ptr;
    handlers.on_theme = on_theme;
    handlers.on_resize = on_resize;
    // Every handler gets the app as context; the app outlives the window, which is destroyed
    // before run_program returns.
    tovui_set_handlers(app->win, &handlers, app.get());
    tovui_set_close_handler(app->win, on_close, app.get());
    // Passes true at startup, while on_theme passes false.
    apply_window_sizes(app.get(), true);
    if (toast[0]) tovui_show_toast(app->win, toast, 1800);
    int status = tovui_run(app->win);
    // finish runs after the loop, so a pending entry is committed however the loop ends.
    finish(app.get());
    tovui_destroy(app->win);
    return status;
}

}  // namespace quav

int main(int argc, char** argv) {
    // Standard descriptors are reserved before anything else runs.
    base::reserve_standard_fds();
    return quav::run_program(argc, argv);
}
