// Watches the suite configuration directory for a rewritten locale.conf or
// theme file, so the window can reload and tell the program once.
#ifndef TOVUI_X11_CONFIG_WATCH_H
#define TOVUI_X11_CONFIG_WATCH_H

#include <cstdint>
#include <string>

namespace tovui {

class ConfigWatch {
public:
    ConfigWatch() = default;
    ConfigWatch(const ConfigWatch&) = delete;
    ConfigWatch& operator=(const ConfigWatch&) = delete;
    ~ConfigWatch();

    // Starts watching dir (or, while it does not exist yet, its parent for its creation).
    void start(const std::string& dir);
    int fd() const { return fd_; }
    // Reads pending events; a relevant one (re)arms the debounce deadline.
    void drain(int64_t now);
    // Deadline of the pending change, or -1.
    int64_t due() const { return due_; }
    // True once when the debounce deadline has passed.
    bool take_due(int64_t now);

    static constexpr int kDebounceMs = 100;

private:
    void arm_dir();

    int fd_ = -1;
    int dir_wd_ = -1;
    int parent_wd_ = -1;
    std::string dir_;
    std::string dir_name_;
    int64_t due_ = -1;
};

}  // namespace tovui

#endif
