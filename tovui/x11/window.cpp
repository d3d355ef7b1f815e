// Window creation, properties and the simple accessors.
#include "tovui/x11/window.h"

#include "base/clock.h"
#include "tovui/core/utf8.h"
#include "tovui/dialog/file_dialog.h"
#include "tovui/draw/text.h"
#include "tovui/draw/text_log.h"
#include "tovui/theme/theme.h"

#include "base/text.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo/cairo-xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace {

// Returning 0 lets the program go on after the error is printed.
int on_x_error(Display* dpy, XErrorEvent* ev) {
    // Non-fatal: a selection owner or a peer window may vanish at any time.
    char text[128] = "";
    XGetErrorText(dpy, ev->error_code, text, sizeof text);
    std::fprintf(stderr, "tovui: X error: %s (request %d)\n", text, ev->request_code);
    return 0;
}

// The whole string must parse to a finite number in (0, 16]; anything else gives 0. For example,
// "1.5" gives 1.5, while "2x" and "20" give 0.
double parse_positive(const char* s) {
    if (!s || !*s) return 0;
    char* end = nullptr;
    double d = std::strtod(s, &end);
    if (*end != '\0' || !std::isfinite(d) || d <= 0 || d > 16) return 0;
    return d;
}

// Order: TOVUI_SCALE, then the Xft.dpi resource, then 1.0.
double choose_scale(Display* dpy) {
    if (double s = parse_positive(std::getenv("TOVUI_SCALE")); s > 0) return s;
    if (const char* dpi = XGetDefault(dpy, "Xft", "dpi")) {
        if (double d = parse_positive(dpi) ; d > 0) return d / 96.0;
        // This second parse accepts a leading number with trailing text in the range 24 to 960
        // dpi, e.g. "144" gives 1.5.
        char* end = nullptr;
        double v = std::strtod(dpi, &end);
        if (end != dpi && v >= 24 && v <= 960) return v / 96.0;
    }
    return 1.0;
}

// A window manager counts as present when the root's check property holds exactly one window.
bool wm_running(Display* dpy, Window root, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(dpy, root, check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) ==
                     Success &&
                 type == XA_WINDOW && n == 1;
    if (data) XFree(data);
    return found;
}

// Counts live windows so the last tovui_destroy frees the shared text resources.
int g_live_windows = 0;
Display* g_lost_display = nullptr;  // kept: its memory must stay reachable, it is never closed
bool g_in_safe_x_call = false;

// Once the connection is gone Xlib's state is unusable: only a call the loop
// makes between events (nothing of cairo's or the program's on the stack) may
// return to tovui_run, which then ends with status 1 so the program still
// saves. Anywhere else the process exits, as Xlib's default does.
int on_io_error(Display* dpy) {
    std::fprintf(stderr, "tovui: connection to the X server lost\n");
    if (!g_in_safe_x_call) std::exit(1);
    // take_connection_lost compares against this display, and the loop then ends with status 1.
    g_lost_display = dpy;
    return 0;
}
// Same rule as on_io_error, applied by Xlib's per-display exit handler.
void on_io_error_exit(Display* dpy, void*) {
    if (!g_in_safe_x_call) std::exit(1);
    g_lost_display = dpy;
}

}  // namespace

namespace tovui {


// True only for the display that lost its connection; null is never lost.
bool take_connection_lost(Display* dpy) { return dpy && g_lost_display == dpy; }

// A single flag, not a counter: an inner guard's destructor would clear it for an outer one too.
SafeXCall::SafeXCall() { g_in_safe_x_call = true; }
SafeXCall::~SafeXCall() { g_in_safe_x_call = false; }

void reload_theme(tovui_window* win) { win->theme = load_theme(); }

Toast& window_toast(tovui_window* win) { return win->toast; }
HitList& window_hits(tovui_window* win) { return win->hits; }

}  // namespace tovui

tovui_window::~tovui_window() {
    if (connection_lost) {
        // No request may be made on a dead connection: cairo's and Xlib's records are left as they are.
        // Kept reachable on purpose: the process is about to end and leak checkers should not flag them.
        static std::vector<void*> abandoned;
        abandoned.push_back(cr.release());
        abandoned.push_back(surface.release());
        abandoned.push_back(gc);
        return;
    }
    // Teardown order: the cairo context and surface, then the device, then the pixmap, GC and
    // window, and last the display they live on.
    cr.reset();
    surface.reset();
    if (device) {
        cairo_device_finish(device);
        cairo_device_destroy(device);
    }
    if (dpy) {
        if (back) XFreePixmap(dpy, back);
        if (gc) XFreeGC(dpy, gc);
        if (xwin) XDestroyWindow(dpy, xwin);
        XCloseDisplay(dpy);
    }
}

extern "C" {

tovui_window* tovui_create(const char* app_id, const char* title, int w, int h, bool fullscreen) {
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy) tovui::start_text_warmup();
    if (!dpy) {
        std::fprintf(stderr, "tovui: cannot open display %s\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(unset)");
        return nullptr;
    }
    // Children spawned by the program must not inherit the X connection.
    fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_io_error);
    XSetIOErrorExitHandler(dpy, on_io_error_exit, nullptr);

    auto win = std::make_unique<tovui_window>();
    win->dpy = dpy;
    win->screen = DefaultScreen(dpy);
    win->visual = DefaultVisual(dpy, win->screen);
    win->depth = DefaultDepth(dpy, win->screen);
    win->app_id = app_id ? app_id : "tovui";
    win->title = title ? title : "";
    win->scale = choose_scale(dpy);
    tovui::set_text_base_scale(win->scale);

    Window root = RootWindow(dpy, win->screen);
    auto& a = win->atoms;
    a.wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    a.wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    a.net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    a.net_wm_pid = XInternAtom(dpy, "_NET_WM_PID", False);
    a.utf8_string = XInternAtom(dpy, "UTF8_STRING", False);
    a.net_wm_state = XInternAtom(dpy, "_NET_WM_STATE", False);
    a.net_wm_state_fullscreen = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
    a.clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    a.targets = XInternAtom(dpy, "TARGETS", False);
    a.incr = XInternAtom(dpy, "INCR", False);
    a.selection_property = XInternAtom(dpy, "TOVUI_SELECTION", False);
    a.net_supporting_wm_check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    win->wm_present = wm_running(dpy, root, a.net_supporting_wm_check);

    // Nominal size times scale, e.g. 800 at 1.5 gives 1200; sizes below 1 count as 1.
    int dw = static_cast<int>(std::llround(std::max(1, w) * win->scale));
    int dh = static_cast<int>(std::llround(std::max(1, h) * win->scale));
    // Without a window manager nobody acts on the fullscreen state, so the window is made
    // screen-sized itself.
    if (fullscreen && !win->wm_present) {
        dw = DisplayWidth(dpy, win->screen);
        dh = DisplayHeight(dpy, win->screen);
    }
    win->width = dw;
    win->height = dh;

    XSetWindowAttributes attrs{};
    // No background and north-west gravity keep the old contents on resize and expose, so the
    // server paints no blank fill before the next frame.
    attrs.background_pixmap = None;
    attrs.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                       StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
    attrs.bit_gravity = NorthWestGravity;
    win->xwin = XCreateWindow(dpy, root, 0, 0, static_cast<unsigned>(dw), static_cast<unsigned>(dh), 0,
                              win->depth, InputOutput, win->visual, CWBackPixmap | CWEventMask | CWBitGravity,
                              &attrs);
    if (!win->xwin) return nullptr;
    win->gc = XCreateGC(dpy, win->xwin, 0, nullptr);

    std::string id = win->app_id;
    // XClassHint takes non-const char*, so it points into a copy; the app id is used as both name
    // and class.
    XClassHint class_hint{id.data(), id.data()};
    XSetClassHint(dpy, win->xwin, &class_hint);
    XWMHints wm_hints{};
    wm_hints.flags = InputHint | StateHint;
    wm_hints.input = True;
    wm_hints.initial_state = NormalState;
    XSetWMHints(dpy, win->xwin, &wm_hints);
    // Xlib takes format-32 property data as an array of long.
    long pid = static_cast<long>(getpid());
    XChangeProperty(dpy, win->xwin, a.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    Atom protocols[] = {a.wm_delete};
    XSetWMProtocols(dpy, win->xwin, protocols, 1);
    if (fullscreen) {
        Atom state = a.net_wm_state_fullscreen;
        XChangeProperty(dpy, win->xwin, a.net_wm_state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&state), 1);
    }

    // The hooks come first so the title line logged by tovui_set_title reaches the log file.
    win->hooks.init_from_env();
    tovui::reload_theme(win.get());
    win->watch.start(tovui::config_dir());
    tovui_set_title(win.get(), win->title.c_str());

    ++g_live_windows;
    XMapWindow(dpy, win->xwin);
    XFlush(dpy);
    // The caller owns the window and frees it with tovui_destroy.
    return win.release();
}

void tovui_destroy(tovui_window* win) {
    // Dialogs still open are dropped without their completion: the program is past its loop.
    if (!win) return;
    std::unique_ptr<tovui_window> owned(win);
    // Only the last window releases the shared text resources, after dropping its own cairo
    // objects that use them.
    if (--g_live_windows == 0) {
        // Cached fonts hold cairo state tied to the display: free them before it closes.
        owned->cr.reset();
        owned->surface.reset();
        tovui::release_text_resources();
    }
    owned.reset();
}

void tovui_set_handlers(tovui_window* win, const tovui_handlers* handlers, void* ctx) {
    if (!win) return;
    // A null table clears every handler.
    win->handlers = handlers ? *handlers : tovui_handlers{};
    win->ctx = ctx;
    win->dirty = true;
}

void tovui_set_close_handler(tovui_window* win, int (*fn)(tovui_window*, void*), void* ctx) {
    if (!win) return;
    win->close_fn = fn;
    win->close_ctx = ctx;
}

void tovui_quit(tovui_window* win, int status) {
    if (!win) return;
    win->quit = true;
    win->status = status;
    // Unlike the close path, every call is logged, and a later call overwrites the status.
    win->hooks.log({"quit", std::to_string(status)});
}

void tovui_set_title(tovui_window* win, const char* title) {
    if (!win || !win->dpy) return;
    win->title = title ? title : "";
    const auto* bytes = reinterpret_cast<const unsigned char*>(win->title.c_str());
    int len = static_cast<int>(win->title.size());
    // The UTF-8 title goes into both WM_NAME and _NET_WM_NAME, so old and EWMH window managers
    // show the same text.
    XChangeProperty(win->dpy, win->xwin, XA_WM_NAME, win->atoms.utf8_string, 8, PropModeReplace, bytes, len);
    XChangeProperty(win->dpy, win->xwin, win->atoms.net_wm_name, win->atoms.utf8_string, 8, PropModeReplace,
                    bytes, len);
    XFlush(win->dpy);
    win->hooks.log({"title", win->title});
}

void tovui_request_redraw(tovui_window* win) {
    if (win) win->dirty = true;
}

int tovui_width(tovui_window* win) { return win ? win->width : 0; }
int tovui_height(tovui_window* win) { return win ? win->height : 0; }
// A null window or a non-positive scale gives 1.0.
double tovui_scale(tovui_window* win) { return win && win->scale > 0 ? win->scale : 1.0; }

// Rounds to the nearest pixel, e.g. 12 at scale 1.25 gives 15.
int tovui_scale_px(tovui_window* win, int nominal) {
    return static_cast<int>(std::llround(nominal * tovui_scale(win)));
}

int tovui_touch_row_px(tovui_window* win, int nominal) { return tovui_scale_px(win, nominal); }

const tovui_theme_data* tovui_theme(tovui_window* win) {
    static const tovui_theme_data fallback = tovui::dark_theme();
    return win ? &win->theme : &fallback;
}

void tovui_set_timer_ms(tovui_window* win, int ms, void (*fn)(tovui_window*, void*), void* ctx) {
    if (!win) return;
    // ms <= 0 or a null callback stops the timer.
    if (ms <= 0 || !fn) {
        win->timer = {};
        return;
    }
    win->timer.ms = ms;
    win->timer.fn = fn;
    win->timer.ctx = ctx;
    // The first tick comes one full interval after this call.
    win->timer.due = base::monotonic_ms() + ms;
}

struct _XDisplay* tovui_display(tovui_window* win) { return win ? win->dpy : nullptr; }

void tovui_screen_size(tovui_window* win, int* w, int* h) {
    int sw = 0, sh = 0;
    if (win && win->dpy) {
        sw = DisplayWidth(win->dpy, win->screen);
        sh = DisplayHeight(win->dpy, win->screen);
    }
    if (w) *w = sw;
    if (h) *h = sh;
}

void tovui_resize(tovui_window* win, int w, int h) {
    if (!win || !win->dpy) return;
    int sw = 0, sh = 0;
    tovui_screen_size(win, &sw, &sh);
    // Raised to the minimum size, then kept between 1 and the screen size; e.g. with min 400 and
    // screen 1920, a request of 300 becomes 400 and 5000 becomes 1920. width and height change
    // only when ConfigureNotify arrives.
    w = std::clamp(std::max(w, win->min_width), 1, std::max(1, sw));
    h = std::clamp(std::max(h, win->min_height), 1, std::max(1, sh));
    if (w == win->width && h == win->height) return;
    XResizeWindow(win->dpy, win->xwin, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XFlush(win->dpy);
}

void tovui_set_min_size(tovui_window* win, int w, int h) {
    if (!win || !win->dpy) return;
    int sw = 0, sh = 0;
    tovui_screen_size(win, &sw, &sh);
    w = std::clamp(w, 1, std::max(1, sw));
    h = std::clamp(h, 1, std::max(1, sh));
    // Programs may ask again on every frame: only a change goes to the server.
    if (w == win->min_width && h == win->min_height) return;
    win->min_width = w;
    win->min_height = h;
    XSizeHints hints{};
    hints.flags = PMinSize;
    hints.min_width = win->min_width;
    hints.min_height = win->min_height;
    XSetWMNormalHints(win->dpy, win->xwin, &hints);
    // A window smaller than the new minimum is grown to meet it.
    if (win->width < win->min_width || win->height < win->min_height)
        tovui_resize(win, std::max(win->width, win->min_width), std::max(win->height, win->min_height));
    XFlush(win->dpy);
}

void tovui_hit_add(tovui_window* win, tovui_rect rect, int kind, int index) {
    if (!win) return;
    win->hits.add(rect, kind, index);
    // Each hit is also written to the frame's text log.
    tovui::text_log_hit(rect, kind, index);
}

const tovui_hit* tovui_hit_test(tovui_window* win, int x, int y) { return win ? win->hits.test(x, y) : nullptr; }

void tovui_hits_clear(tovui_window* win) {
    if (win) win->hits.clear();
}

void tovui_show_toast(tovui_window* win, const char* text, int ms) {
    if (!win) return;
    win->toast.text = text ? text : "";
    // Cut to at most 1023 bytes on a UTF-8 character boundary.
    if (win->toast.text.size() > 1023) win->toast.text.resize(base::utf8_prefix_length(win->toast.text, 1023));
    // A negative duration counts as 0, so the toast expires on the next loop pass.
    win->toast.expiry = base::monotonic_ms() + std::max(0, ms);
    // Empty text hides the toast.
    win->toast.pending = !win->toast.text.empty();
    win->dirty = true;
    win->hooks.log({"toast", std::to_string(ms), win->toast.text});
}

}  // extern "C"

extern "C" void tovui_set_locale(tovui_window* win, const char* code_or_null) {
    // Re-translation happens in the program's next on_draw; on_theme is never called from here.
    tovui_i18n_set_locale(code_or_null);
    // A null window is ignored by the redraw request; the locale still changes.
    tovui_request_redraw(win);
}
