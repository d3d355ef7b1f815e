// The window's file dialog: one open at a time, its completion run later
// from the loop; the test hook may answer in the user's place.
#include "tovui/dialog/file_dialog.h"
#include "tovui/x11/window.h"

#include <memory>
#include <string>

namespace tovui {

namespace {

// Completions are queued on the window and run in order later by the loop, never inside the call
// that opened or answered the dialog; with no callback nothing is queued.
void defer_completion(tovui_window* win, tovui_file_done_fn done, void* ctx, bool ok, std::string path) {
    if (!done) return;
    win->deferred.push_back({done, ctx, ok, std::move(path)});
}

void request_dialog(tovui_window* win, FileDialogRequest req) {
    if (!win) return;
    // Every request is logged, including those answered by the test reply.
    win->hooks.log({"dialog", req.save ? "save" : "open", req.title, req.start_dir, req.filter});
    std::string reply = win->hooks.dialog_reply();
    // A non-empty test reply answers at once and no dialog is shown: "cancel" gives ok=false with
    // an empty path, and any other string goes through normalize_path.
    if (!reply.empty()) {
        bool ok = reply != "cancel";
        defer_completion(win, req.done, req.ctx, ok, ok ? normalize_path(reply) : std::string{});
        return;
    }
    // The reply check comes first, so test replies still work while a dialog is open.
    if (win->dialog) {
        // One dialog at a time: the newer request is answered "no file".
        defer_completion(win, req.done, req.ctx, false, {});
        return;
    }
    // The request, with its callback and context, moves into the dialog; dirty gets it painted.
    win->dialog = std::make_unique<FileDialog>(std::move(req));
    win->dirty = true;
}

std::string or_empty(const char* s) { return s ? s : ""; }

}  // namespace

// Called after each key or pointer event given to the dialog; while answer() is empty the dialog
// stays. The completion is queued before reset because req and answer refer into the dialog that
// reset destroys.
void close_answered_dialog(tovui_window* win) {
    if (!win->dialog || !win->dialog->answer()) return;
    const FileDialogRequest& req = win->dialog->request();
    const FileDialogAnswer& answer = *win->dialog->answer();
    defer_completion(win, req.done, req.ctx, answer.ok, answer.path);
    win->dialog.reset();
}

}  // namespace tovui

extern "C" void tovui_open_file_dialog(tovui_window* win, const char* title, const char* start_dir,
                                       const char* ext_filter, tovui_file_done_fn done, void* ctx) {
    tovui::FileDialogRequest req;
    // A null or empty title falls back to the translated default.
    req.title = title && *title ? title : tovui_tr("Open file");
    req.start_dir = tovui::or_empty(start_dir);
    req.filter = tovui::or_empty(ext_filter);
    req.done = done;
    req.ctx = ctx;
    tovui::request_dialog(win, std::move(req));
}

extern "C" void tovui_save_file_dialog(tovui_window* win, const char* title, const char* start_dir,
                                       const char* suggested_name, const char* ext_filter, const char* default_ext,
                                       tovui_file_done_fn done, void* ctx) {
    tovui::FileDialogRequest req;
    req.save = true;
    req.title = title && *title ? title : tovui_tr("Save file");
    req.start_dir = tovui::or_empty(start_dir);
    req.suggested_name = tovui::or_empty(suggested_name);
    req.filter = tovui::or_empty(ext_filter);
    req.default_ext = tovui::or_empty(default_ext);
    req.done = done;
    req.ctx = ctx;
    tovui::request_dialog(win, std::move(req));
}
