// Test helper: reads and sets what orven-kbd reads of the X server.
//   orven_kbd_xprobe state                       prints "<group> <group count>"
//   orven_kbd_xprobe set-rules R M LAYOUTS VARIANTS OPTIONS
//                                                sets _XKB_RULES_NAMES
//   orven_kbd_xprobe lock GROUP                  locks the core keyboard's group
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Prints the keyboard's current group and the group count from its controls. The count stays 0
// when the map or controls cannot be read, and only a failed state query gives exit code 1.
int print_state(Display* dpy) {
    XkbStateRec state{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) != Success) return 1;
    XkbDescPtr desc = XkbGetMap(dpy, 0, XkbUseCoreKbd);
    int count = 0;
    if (desc && XkbGetControls(dpy, XkbGroupsWrapMask, desc) == Success && desc->ctrls) {
        count = desc->ctrls->num_groups;
    }
    // The map is freed whenever it was obtained, including when the controls query failed.
    if (desc) XkbFreeKeyboard(desc, 0, True);
    std::printf("%d %d\n", state.group, count);
    return 0;
}

int set_rules(Display* dpy, char** fields) {
    std::string data;
    // Each of the five fields is followed by a NUL, the layout orven_kbd_rules_field reads, so an
    // empty argument still yields an empty field.
    for (int i = 0; i < 5; ++i) {
        data += fields[i];
        data += '\0';
    }
    const Atom atom = XInternAtom(dpy, "_XKB_RULES_NAMES", False);
    // Replaces the property on the default screen's root window as 8-bit string data; XSync makes
    // the change reach the server before the process exits.
    XChangeProperty(dpy, RootWindow(dpy, DefaultScreen(dpy)), atom, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XSync(dpy, False);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The deleter closes the display on every return path.
    const std::unique_ptr<Display, int (*)(Display*)> dpy(XOpenDisplay(nullptr), XCloseDisplay);
    if (!dpy) {
        std::fputs("no display\n", stderr);
        return 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "state") == 0) return print_state(dpy.get());
    // set-rules needs exactly five values after the command word, passed on as argv + 2.
    if (argc == 7 && std::strcmp(argv[1], "set-rules") == 0) return set_rules(dpy.get(), argv + 2);
    if (argc == 3 && std::strcmp(argv[1], "lock") == 0) {
        // atoi gives 0 for a non-numeric argument, which then locks group 0.
        XkbLockGroup(dpy.get(), XkbUseCoreKbd, static_cast<unsigned>(std::atoi(argv[2])));
        XSync(dpy.get(), False);
        return 0;
    }
    std::fputs("usage: orven_kbd_xprobe state | set-rules R M L V O | lock GROUP\n", stderr);
    return 2;
}
