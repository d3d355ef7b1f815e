// The event loop: X events, the timer, toast expiry, configuration changes,
// deferred dialog completions and the coalesced repaint.
#include "base/clock.h"
#include "tovui/dialog/file_dialog.h"
#include "tovui/draw/text_log.h"
#include "tovui/x11/keys.h"
#include "tovui/x11/window.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <cairo/cairo-xlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>

namespace tovui {

namespace {

// Resolves keysym and text, then gives the key to the open dialog instead of the program, so a
// dialog receives all keys.
void handle_key(tovui_window* win, XKeyEvent* ev) {
    char bytes[32] = {};
    KeySym keysym = NoSymbol;
    int n = XLookupString(ev, bytes, sizeof bytes - 1, &keysym, nullptr);
    if (keysym == NoSymbol) {
        // XLookupString drops keysyms the C locale cannot spell (xdotool's Unicode keysyms under LANG=C);
        // the keyboard map itself still has them.
        unsigned int mods = 0;
        KeySym direct = NoSymbol;
        if (XkbLookupKeySym(win->dpy, static_cast<KeyCode>(ev->keycode), ev->state, &mods, &direct)) keysym = direct;
    }
    // The clamp keeps the view's length non-negative whatever XLookupString returns.
    std::string text = key_text(static_cast<uint32_t>(keysym), ev->state,
                                std::string_view(bytes, static_cast<size_t>(std::max(0, n))));
    if (win->dialog) {
        win->dialog->on_key(static_cast<uint32_t>(keysym), ev->state, text);
        // Checking right after each key lets an answering key queue its completion and remove the
        // dialog before the next event arrives.
        close_answered_dialog(win);
        win->dirty = true;
        return;
    }
    if (win->handlers.on_key) win->handlers.on_key(win, static_cast<uint32_t>(keysym), ev->state, text.c_str(), win->ctx);
}

// Pointer events go to the open dialog ahead of the program, the same way keys do.
void deliver_ptr(tovui_window* win, int type, int x, int y, int button) {
    if (win->dialog) {
        // The dialog's hits come from its last frame: a click right after it opened needs that frame first.
        if (win->dirty) paint_frame(win);
        // Painting above runs the program's on_draw, so the dialog is checked again before use.
        if (!win->dialog) return;
        win->dialog->on_ptr(type, x, y, button);
        close_answered_dialog(win);
        win->dirty = true;
        return;
    }
    if (win->handlers.on_ptr) win->handlers.on_ptr(win, type, x, y, button, win->ctx);
}

void handle_button(tovui_window* win, XButtonEvent* ev, bool press) {
    int button = static_cast<int>(ev->button);
    if (!press) {
        deliver_ptr(win, TOVUI_PTR_RELEASE, ev->x, ev->y, button);
        return;
    }
    // Some callers read wheel turns as types 3/4, others as presses of buttons 4/5: give both.
    if (button == 4 || button == 5) {
        deliver_ptr(win, button == 4 ? TOVUI_PTR_WHEEL_UP : TOVUI_PTR_WHEEL_DOWN, ev->x, ev->y, button);
        // If the program quits on the wheel event, the matching press is not delivered.
        if (win->quit) return;
    }
    deliver_ptr(win, TOVUI_PTR_PRESS, ev->x, ev->y, button);
}

// Takes every queued motion event for this window and keeps the newest position, so a fast drag
// delivers once per pass.
void handle_motion(tovui_window* win, XMotionEvent* ev) {
    XEvent next;
    int x = ev->x, y = ev->y;
    while (XCheckTypedWindowEvent(win->dpy, win->xwin, MotionNotify, &next)) {
        x = next.xmotion.x;
        y = next.xmotion.y;
    }
    deliver_ptr(win, TOVUI_PTR_MOTION, x, y, 0);
}

// Quits with status 0 when there is no close handler or it returns 1; any other return keeps the
// window. The quit line is logged only once.
void handle_close(tovui_window* win) {
    if (!win->close_fn || win->close_fn(win, win->close_ctx) == 1) {
        // An open dialog is dropped without its completion: the window is going away.
        win->dialog.reset();
        if (!win->quit) {
            win->quit = true;
            win->status = 0;
            win->hooks.log({"quit", "0"});
        }
    }
}

void copy_to_window(tovui_window* win) {
    // Before the first frame the pixmap holds no picture, so nothing is copied.
    if (!win->back || !win->painted_once) return;
    XCopyArea(win->dpy, win->back, win->xwin, win->gc, 0, 0, static_cast<unsigned>(win->back_w),
              static_cast<unsigned>(win->back_h), 0, 0);
}

void dispatch(tovui_window* win, XEvent* ev) {
    switch (ev->type) {
    case Expose:
        // count 0 marks the last of a series of exposes. If the back buffer still matches the
        // window size it is copied as is; otherwise a full repaint is scheduled.
        if (ev->xexpose.count == 0) {
            if (win->painted_once && win->back_w == win->width && win->back_h == win->height) copy_to_window(win);
            else win->dirty = true;
        }
        break;
    case ConfigureNotify: {
        int w = ev->xconfigure.width, h = ev->xconfigure.height;
        // Only a change of size repaints and notifies; moving the window does neither.
        if (w != win->width || h != win->height) {
            win->width = w;
            win->height = h;
            win->dirty = true;
            if (win->handlers.on_resize) win->handlers.on_resize(win, w, h, win->ctx);
        }
        break;
    }
    case MapNotify:
        // Without a window manager nobody gives us the focus, and XTEST keys go to the focus window.
        if (!win->wm_present) XSetInputFocus(win->dpy, win->xwin, RevertToParent, CurrentTime);
        win->dirty = true;
        break;
    // MappingNotify needs nothing: with XKB, Xlib updates its key map itself when the
    // event arrives, which keeps the keycodes xdotool remaps for a moment readable.
    case KeyPress:
        handle_key(win, &ev->xkey);
        break;
    case ButtonPress:
    case ButtonRelease:
        handle_button(win, &ev->xbutton, ev->type == ButtonPress);
        break;
    case MotionNotify:
        handle_motion(win, &ev->xmotion);
        break;
    case ClientMessage:
        if (ev->xclient.message_type == win->atoms.wm_protocols &&
            static_cast<Atom>(ev->xclient.data.l[0]) == win->atoms.wm_delete)
            handle_close(win);
        break;
    default:
        break;
    }
}

// Example: ms=100, due=1000, and the loop arrives at 1250. The callback runs once and the next due
// is 1350, not 1100.
void fire_timer(tovui_window* win, int64_t now) {
    if (!win->timer.fn || now < win->timer.due) return;
    auto fn = win->timer.fn;
    void* ctx = win->timer.ctx;
    // Next tick counted from now: a late tick never bursts; the callback may still replace or stop it.
    win->timer.due = now + win->timer.ms;
    fn(win, ctx);
}

// Runs in FIFO order and stops as soon as a completion quits, leaving the rest unrun. Completions
// queued by a callback run in the same pass.
void run_deferred(tovui_window* win) {
    while (!win->deferred.empty() && !win->quit) {
        // Moved out and erased before the call, so a callback that queues another completion
        // cannot disturb the entry being run.
        DeferredCompletion c = std::move(win->deferred.front());
        win->deferred.erase(win->deferred.begin());
        c.done(win, c.ok, c.ok ? c.path.c_str() : nullptr, c.ctx);
        win->dirty = true;
    }
}

// Returns the wait until the earliest of the timer, toast and watch deadlines; -1 entries are
// ignored. Example: now=1000, timer 1040, toast 1500 gives 40. Past deadlines give 0, waits are
// capped at 60 s, and nothing pending gives -1, which blocks until an fd is ready.
int poll_timeout(tovui_window* win, int64_t now) {
    int64_t next = -1;
    auto consider = [&](int64_t t) {
        if (t >= 0 && (next < 0 || t < next)) next = t;
    };
    if (win->timer.fn) consider(win->timer.due);
    if (win->toast.pending) consider(win->toast.expiry);
    consider(win->watch.due());
    if (next < 0) return -1;
    return static_cast<int>(std::clamp<int64_t>(next - now, 0, 60000));
}

}  // namespace

// Reuses the pixmap while its size matches. cr and surface are dropped before the pixmap they draw
// into is freed. Each side is at least 1 because X rejects a zero-sized pixmap.
void ensure_back_buffer(tovui_window* win) {
    if (win->back && win->back_w == win->width && win->back_h == win->height) return;
    win->cr.reset();
    win->surface.reset();
    if (win->back) XFreePixmap(win->dpy, win->back);
    win->back_w = std::max(1, win->width);
    win->back_h = std::max(1, win->height);
    win->back = XCreatePixmap(win->dpy, win->xwin, static_cast<unsigned>(win->back_w),
                              static_cast<unsigned>(win->back_h), static_cast<unsigned>(win->depth));
    win->surface.reset(cairo_xlib_surface_create(win->dpy, win->back, win->visual, win->back_w, win->back_h));
    win->cr.reset(cairo_create(win->surface.get()));
    // The device reference is taken only once and kept for the destructor's cairo_device_finish.
    if (!win->device) win->device = cairo_device_reference(cairo_surface_get_device(win->surface.get()));
}

// Hits are cleared because on_draw registers them again each frame. painted is reset so that, if
// on_draw draws the toast itself, it is not drawn twice.
void paint_frame(tovui_window* win) {
    ensure_back_buffer(win);
    cairo_t* cr = win->cr.get();
    win->dirty = false;
    win->hits.clear();
    win->toast.painted = false;
    text_log_begin_frame(win->width, win->height);
    cairo_save(cr);
    tovui_fill_rect(cr, {0, 0, win->back_w, win->back_h}, win->theme.colors[TOVUI_BG]);
    if (win->handlers.on_draw) win->handlers.on_draw(win, cr, win->width, win->height, win->ctx);
    cairo_restore(cr);
    // A separate save/restore keeps cairo state left by the program out of the toast and dialog,
    // which are drawn on top in that order.
    cairo_save(cr);
    if (win->toast.pending && !win->toast.painted) tovui_draw_toast(win, cr);
    if (win->dialog) win->dialog->draw(win, cr);
    cairo_restore(cr);
    text_log_end_frame();
    cairo_surface_flush(win->surface.get());
    win->painted_once = true;
    copy_to_window(win);
    XFlush(win->dpy);
    // A dump deferred by the loop is written here, after the frame is complete and copied.
    if (win->hooks.dump_pending) {
        win->hooks.dump_pending = false;
        win->hooks.dump_png(win->surface.get());
    }
}

}  // namespace tovui

// Returns the quit status: the one given to tovui_quit, 0 from a window close, or 1 when the
// connection is lost. Each pass handles X events, then the timer, toast, config watch, deferred
// completions and dump request, then paints once if dirty, then polls.
extern "C" int tovui_run(tovui_window* win) {
    using namespace tovui;
    if (!win || !win->dpy) return 1;
    win->running = true;
    int xfd = ConnectionNumber(win->dpy);
    // Latches: the first time the lost display is detected it sets quit with status 1 (unless quit
    // was already set), and later calls return true without checking again.
    auto lost = [win] {
        if (win->connection_lost || !take_connection_lost(win->dpy)) return win->connection_lost;
        win->connection_lost = true;
        if (!win->quit) {
            win->quit = true;
            win->status = 1;
            win->hooks.log({"quit", "1"});
        }
        return true;
    };
    auto pending = [win] {
        // Inside a SafeXCall the I/O error handler records the loss and returns instead of
        // exiting.
        SafeXCall safe;
        return XPending(win->dpy) > 0;
    };
    for (;;) {
        // All queued X events are handled before the timers, so one repaint covers the whole
        // batch.
        while (!win->quit && pending() && !lost()) {
            XEvent ev;
            {
                SafeXCall safe;
                XNextEvent(win->dpy, &ev);
            }
            if (lost()) break;
            dispatch(win, &ev);
        }
        if (lost() || win->quit) break;
        int64_t now = base::monotonic_ms();
        fire_timer(win, now);
        if (win->quit) break;
        if (win->toast.pending && now >= win->toast.expiry) {
            win->toast.pending = false;
            win->dirty = true;
        }
        win->watch.drain(now);
        if (win->watch.take_due(now)) {
            reload_theme(win);
            win->dirty = true;
            if (win->handlers.on_theme) win->handlers.on_theme(win, win->ctx);
            if (win->quit) break;
        }
        run_deferred(win);
        if (win->quit) break;
        // A request that arrives while the frame is dirty is left pending and written by
        // paint_frame after the repaint.
        if (win->hooks.take_dump_request()) {
            if (win->painted_once && !win->dirty) win->hooks.dump_png(win->surface.get());
            else win->hooks.dump_pending = true;
        }
        if (win->dirty) paint_frame(win);
        if (lost() || win->quit) break;
        int queued = 0;
        {
            SafeXCall safe;
            // QueuedAfterFlush also flushes output. Events already read go back through the loop
            // instead of blocking in poll.
            queued = XEventsQueued(win->dpy, QueuedAfterFlush);
        }
        if (lost()) break;
        if (queued > 0) continue;
        // The watch and dump fds may be -1, which poll ignores.
        pollfd fds[3] = {{xfd, POLLIN, 0}, {win->watch.fd(), POLLIN, 0}, {win->hooks.dump_fd(), POLLIN, 0}};
        int r = poll(fds, 3, poll_timeout(win, base::monotonic_ms()));
        // EINTR, e.g. from SIGUSR2, just starts a new pass; the signal's pipe byte is then read.
        if (r < 0 && errno != EINTR) break;
        // The read happens inside a SafeXCall, so Xlib runs the I/O error handler and lost() stops
        // the loop on the next check.
        if (fds[0].revents & (POLLHUP | POLLERR)) pending();  // the server went away: Xlib reports it
    }
    win->running = false;
    return win->status;
}
