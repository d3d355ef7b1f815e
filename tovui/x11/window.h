// The window record behind the opaque tovui_window, shared by the toolkit's
// X11 sources only.
#ifndef TOVUI_X11_WINDOW_H
#define TOVUI_X11_WINDOW_H

#include "tovui/core/hit_list.h"
#include "tovui/core/window_parts.h"
#include "tovui/tovui.h"
#include "tovui/x11/config_watch.h"
#include "tovui/x11/test_hooks.h"

#include <X11/Xlib.h>
#include <cairo/cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tovui {

class FileDialog;

struct Atoms {
    Atom wm_protocols, wm_delete, net_wm_name, net_wm_pid, utf8_string, net_wm_state, net_wm_state_fullscreen,
        clipboard, targets, incr, selection_property, net_supporting_wm_check;
};

struct Timer {
    int ms = 0;
    void (*fn)(tovui_window*, void*) = nullptr;
    void* ctx = nullptr;
    int64_t due = 0;
};

struct DeferredCompletion {
    tovui_file_done_fn done;
    void* ctx;
    bool ok;
    std::string path;
};

struct CairoSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

}  // namespace tovui

struct tovui_window {
    Display* dpy = nullptr;
    int screen = 0;
    Window xwin = 0;
    Visual* visual = nullptr;
    int depth = 0;
    tovui::Atoms atoms{};
    bool wm_present = false;

    int width = 0, height = 0;
    int min_width = 1, min_height = 1;  // what WM_NORMAL_HINTS asks of a window manager
    double scale = 1.0;
    std::string title;
    std::string app_id;

    GC gc = nullptr;
    Pixmap back = 0;
    int back_w = 0, back_h = 0;
    std::unique_ptr<cairo_surface_t, tovui::CairoSurfaceDeleter> surface;
    std::unique_ptr<cairo_t, tovui::CairoDeleter> cr;
    cairo_device_t* device = nullptr;  // cairo's per-display state, finished before the display closes
    bool painted_once = false;

    tovui_handlers handlers{};
    void* ctx = nullptr;
    int (*close_fn)(tovui_window*, void*) = nullptr;
    void* close_ctx = nullptr;

    bool connection_lost = false;  // the X server went away: the loop ends with status 1
    bool quit = false;
    int status = 0;
    bool dirty = true;
    bool running = false;

    tovui::Timer timer;
    tovui::Toast toast;
    tovui::HitList hits;
    tovui_theme_data theme{};

    std::unique_ptr<tovui::FileDialog> dialog;
    std::vector<tovui::DeferredCompletion> deferred;

    tovui::ConfigWatch watch;
    tovui::TestHooks hooks;

    ~tovui_window();
};

namespace tovui {

// True when Xlib reported the connection of dpy lost.
bool take_connection_lost(Display* dpy);
// Marks the loop's own Xlib calls between events, the only place a lost connection may return from.
struct SafeXCall {
    SafeXCall();
    ~SafeXCall();
    SafeXCall(const SafeXCall&) = delete;
    SafeXCall& operator=(const SafeXCall&) = delete;
};

// Recreates the back buffer when the window size changed.
void ensure_back_buffer(tovui_window* win);
// Paints one frame into the back buffer and copies it to the window.
void paint_frame(tovui_window* win);
// Reloads the theme from environment and file.
void reload_theme(tovui_window* win);
// Once the open file dialog is answered: closes it and queues its completion for the loop.
void close_answered_dialog(tovui_window* win);

}  // namespace tovui

#endif
