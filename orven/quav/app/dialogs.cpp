// Opening and saving program files: the toolkit's file dialogs, the
// in-window save and loading a program into the window.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/text.h"
#include "orven/quav/app/app.h"
#include "base/files.h"
#include "orven/quav/files/data_dirs.h"
#include "orven/quav/files/program_file.h"

namespace quav {

namespace {

// Creates the user program directory, and any missing parents, with owner-only permissions, then
// returns its path. Both native dialogs and the in-window save call this first, so they never
// start in a directory that does not exist yet.
std::string ensure_user_dir() {
    std::string dir = orven_quav_user_dir();
    base::mkdir_p(dir, 0700);
    return dir;
}

// Builds a toast such as "Title (12 steps)" from the model after a load. snprintf cuts the text at
// 159 characters, so a long title cannot overrun the buffer.
void toast_loaded(quav_app* app) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "%s (%d %s)", app->model.title, app->model.step_count, tovui_tr("steps"));
    tovui_show_toast(app->win, msg, 1800);
}

// Completion callback of the toolkit's open dialog, where ctx is the quav_app that
// open_native_open_dialog passed in. A cancelled dialog or an empty path only requests a redraw
// and loads nothing.
void on_open_file_done(tovui_window*, bool ok, const char* path, void* ctx) {
    quav_app* app = static_cast<quav_app*>(ctx);
    if (ok && path && *path) {
        load_program_into_ui(app, path, false);
        refresh_files(app);
    }
    tovui_request_redraw(app->win);
}

// Completion callback of the native save dialog: it writes the model to the chosen path. Only on
// success are the file list refreshed and the app state saved, before the success toast.
void on_save_file_done(tovui_window*, bool ok, const char* path, void* ctx) {
    quav_app* app = static_cast<quav_app*>(ctx);
    if (ok && path && *path) {
        if (orven_quav_save_program_file(&app->model, path)) {
            refresh_files(app);
            save_quav_state(app);
            quav_toast(app, "Program saved", 1600);
        } else {
            quav_toast(app, "Failed to save program", 2000);
        }
    }
    tovui_request_redraw(app->win);
}

}  // namespace

// The dialog starts in the user directory and filters for .rpn files. Its result arrives later,
// through on_open_file_done.
void open_native_open_dialog(quav_app* app) {
    std::string dir = ensure_user_dir();
    tovui_open_file_dialog(app->win, tovui_tr("Open .rpn Program"), dir.c_str(), ".rpn", on_open_file_done, app);
}

// The proposed file name comes from the model title after orven_quav_sanitize_filename, the same
// rule the in-window save and its preview use.
void open_native_save_dialog(quav_app* app) {
    std::string dir = ensure_user_dir();
    char name[96];
    orven_quav_sanitize_filename(app->model.title, name);
    tovui_save_file_dialog(app->win, tovui_tr("Save .rpn Program"), dir.c_str(), name, ".rpn", ".rpn",
                           on_save_file_done, app);
}

// Confirms the in-window save. The title is trimmed in place and falls back to "Untitled" when
// empty, then becomes the model title. Focus is cleared and the modal closed before writing, so
// the result toast shows over the main window.
void commit_save_title_modal(quav_app* app) {
    base::copy_bounded(app->save_title, base::trim(app->save_title));
    if (app->save_title[0] == '\0') base::copy_bounded(app->save_title, "Untitled");
    base::copy_bounded(app->model.title, app->save_title);
    std::string dir = ensure_user_dir();
    char name[96];
    orven_quav_sanitize_filename(app->model.title, name);
    // The joined path is cut to at most 703 characters.
    std::string path = (dir + "/" + name).substr(0, 703);
    app->focus = quav_focus::FOCUS_NONE;
    close_modal(app);
    if (orven_quav_save_program_file(&app->model, path.c_str())) {
        refresh_files(app);
        // After the refresh, the cursor moves to the list entry whose path equals the one just
        // written, and the scroll follows it. If no entry matches, the cursor stays where it was.
        for (int i = 0; i < app->file_count; ++i)
            if (path == app->files[i].path) app->file_cursor = i;
        sync_file_scroll(app);
        save_quav_state(app);
        quav_toast(app, "Program saved", 1600);
    } else {
        quav_toast(app, "Failed to save program", 2000);
    }
    tovui_request_redraw(app->win);
}

// A running program is stopped first. Running and paused are cleared, the timer is cancelled with
// a zero interval and no callback, and the state is saved, so the load never happens under a live
// run.
void load_program_into_ui(quav_app* app, const char* path, bool show_program) {
    quav_state& m = app->model;
    if (m.running) {
        m.running = false;
        m.paused = false;
        app->pause_until_ms = 0;
        tovui_set_timer_ms(app->win, 0, nullptr, nullptr);
        save_quav_state(app);
        tovui_request_redraw(app->win);
    }
    if (orven_quav_load_program_file(&m, path)) {
        app->prgm_cursor = app->prgm_scroll = 0;
        sync_prgm_scroll(app);
        // On success, show_program selects the Prgm tab: index 0 in the wide layout, index 1 in
        // the compact one. Otherwise the compact layout goes back to Calc (0) and the wide layout
        // keeps its tab.
        if (show_program) {
            if (app->wide) app->wide_tab = 0;
            else app->compact_tab = 1;
        } else if (!app->wide) {
            app->compact_tab = 0;
        }
        save_quav_state(app);
        toast_loaded(app);
    } else {
        // A failed load shows the model's own error text when the loader set one, and a generic
        // message otherwise.
        if (m.error[0]) tovui_show_toast(app->win, m.error, 2000);
        else quav_toast(app, "Open failed", 2000);
    }
    tovui_request_redraw(app->win);
}

}  // namespace quav
