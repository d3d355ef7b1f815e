/*
 * Deals with the X server through Xlib and XKB. It reads _XKB_RULES_NAMES from the default
 * screen's root window, reads the core keyboard's group and group count, and locks a group.
 * x_connection either borrows the caller's display or opens its own, which its destructor closes.
 * read_xkb_rules_prop uses it when no display is passed.
 */
#include "orven/kbd/core/x_server.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kbd {
namespace {

std::optional<std::string> read_rules_on(Display* display) {
    // With only_if_exists set to True no atom is created; None means no client has ever named it.
    const Atom atom = XInternAtom(display, "_XKB_RULES_NAMES", True);
    if (atom == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so at most 4096 bytes are read and longer data is cut
    // to that.
    const int status = XGetWindowProperty(display, RootWindow(display, DefaultScreen(display)), atom, 0, 1024,
                                          False, XA_STRING, &type, &format, &items, &after, &data);
    std::optional<std::string> bytes;
    if (status == Success && type == XA_STRING && format == 8 && items > 0 && data) {
        bytes.emplace(reinterpret_cast<const char*>(data), items);
    }
    // Xlib may hand back data even when the checks above fail, so it is freed either way.
    if (data) XFree(data);
    return bytes;
}

}  // namespace

x_connection::x_connection(struct _XDisplay* shared) : display_(shared) {
    if (!display_) {
        display_ = XOpenDisplay(nullptr);
        // own_ is set only for a display opened here, so a borrowed display is never closed by the
        // destructor.
        own_ = display_ != nullptr;
    }
}

x_connection::~x_connection() {
    if (own_) XCloseDisplay(display_);
}

std::optional<std::string> read_xkb_rules_prop(struct _XDisplay* display) {
    if (display) return read_rules_on(display);
    x_connection own(nullptr);
    if (!own.get()) return std::nullopt;
    return read_rules_on(own.get());
}

void query_xkb_state(struct _XDisplay* display, int& group, int& count) {
    if (!display) return;
    XkbStateRec state{};
    // On failure, group keeps the caller's value, and so does count below.
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) group = state.group;
    XkbDescPtr desc = XkbGetMap(display, 0, XkbUseCoreKbd);
    if (!desc) return;
    // XkbGetControls fills desc->ctrls; a zero group count leaves count unchanged.
    if (XkbGetControls(display, XkbGroupsWrapMask, desc) == Success && desc->ctrls && desc->ctrls->num_groups) {
        count = desc->ctrls->num_groups;
    }
    // Passing True frees the description itself along with its parts.
    XkbFreeKeyboard(desc, 0, True);
}

bool lock_xkb_group(struct _XDisplay* display, int group) {
    if (!display) return false;
    const Bool sent = XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(group));
    // XSync flushes the lock request and waits until the server has handled it; the returned Bool
    // only says the request was queued.
    XSync(display, False);
    return sent;
}

}  // namespace kbd
