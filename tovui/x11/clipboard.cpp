// Reading the CLIPBOARD selection as text.
#include "base/clock.h"
#include "tovui/core/utf8.h"
#include "tovui/x11/window.h"

#include "base/text.h"

#include <X11/Xatom.h>

#include <cstring>
#include <poll.h>
#include <string>
#include <string_view>

namespace {

constexpr int kWaitMs = 1000;

// Asks the owner to convert the selection to `target`; false on refusal or time-out.
bool convert(tovui_window* win, Atom target, std::string& out, Atom& got_type) {
    Display* dpy = win->dpy;
    Atom prop = win->atoms.selection_property;
    XDeleteProperty(dpy, win->xwin, prop);
    XConvertSelection(dpy, win->atoms.clipboard, target, prop, win->xwin, CurrentTime);
    XFlush(dpy);
    int64_t deadline = base::monotonic_ms() + kWaitMs;
    XEvent ev;
    // Only SelectionNotify is taken; every other event stays queued for the loop.
    while (!XCheckTypedWindowEvent(dpy, win->xwin, SelectionNotify, &ev)) {
        int64_t left = deadline - base::monotonic_ms();
        if (left <= 0) return false;
        pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
        poll(&pfd, 1, static_cast<int>(left));
        XEventsQueued(dpy, QueuedAfterReading);
    }
    if (ev.xselection.property == None) return false;

    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool ok = XGetWindowProperty(dpy, win->xwin, prop, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n,
                                 &after, &data) == Success;
    if (ok && type == win->atoms.incr) ok = false;  // texts are short; incremental transfers are not taken
    if (ok && format == 8 && data) out.assign(reinterpret_cast<const char*>(data), n);
    else ok = ok && n == 0;
    if (data) XFree(data);
    XDeleteProperty(dpy, win->xwin, prop);
    got_type = type;
    return ok;
}

// The CLIPBOARD as UTF-8 text; false when it holds none.
bool read_clipboard(tovui_window* win, std::string& text) {
    if (!win || !win->dpy) return false;
    if (XGetSelectionOwner(win->dpy, win->atoms.clipboard) == None) return false;
    Atom type = None;
    if (!convert(win, win->atoms.utf8_string, text, type)) {
        text.clear();
        if (!convert(win, XA_STRING, text, type)) return false;
        text = tovui::latin1_to_utf8(text);
    } else if (type == XA_STRING) {
        text = tovui::latin1_to_utf8(text);
    }
    return true;
}

}  // namespace

extern "C" bool tovui_clipboard_get_bytes(tovui_window* win, char* buf, size_t size, size_t* len) {
    if (len) *len = 0;
    if (!buf || size == 0) return false;
    buf[0] = '\0';
    std::string text;
    if (!read_clipboard(win, text)) return false;
    const std::string_view kept = base::utf8_cut(text, size - 1);
    base::copy_bounded(buf, size, kept);
    if (len) *len = kept.size();
    return true;
}

extern "C" bool tovui_clipboard_get(tovui_window* win, char* buf, size_t size) {
    if (!buf || size == 0) return false;
    buf[0] = '\0';
    std::string text;
    if (!read_clipboard(win, text)) return false;
    // An embedded NUL ends the text.
    text.resize(std::strlen(text.c_str()));
    base::copy_bounded(buf, size, text);
    return true;
}
