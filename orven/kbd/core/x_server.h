// The keyboard manager's dealings with the X server: the rules names
// property, the current XKB group and group count, locking a group.
#ifndef ORVEN_KBD_CORE_X_SERVER_H
#define ORVEN_KBD_CORE_X_SERVER_H

#include <optional>
#include <string>

struct _XDisplay;  // Xlib's Display

namespace kbd {

// The shared connection (the window's) when there is one, else a
// connection of its own for as long as this object lives.
class x_connection {
public:
    explicit x_connection(struct _XDisplay* shared);
    ~x_connection();
    x_connection(const x_connection&) = delete;
    x_connection& operator=(const x_connection&) = delete;
    struct _XDisplay* get() const { return display_; }

private:
    struct _XDisplay* display_ = nullptr;
    bool own_ = false;
};

// The bytes of _XKB_RULES_NAMES, or nothing when the property is absent,
// unreadable or not 8-bit STRING data. A null display opens its own.
std::optional<std::string> read_xkb_rules_prop(struct _XDisplay* display);

// Overwrites group and count with what the server delivers.
void query_xkb_state(struct _XDisplay* display, int& group, int& count);

// Locks the core keyboard to `group` and waits for the server to take it.
bool lock_xkb_group(struct _XDisplay* display, int group);

}  // namespace kbd

#endif
