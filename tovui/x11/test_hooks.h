// Hooks for end-to-end tests, active only when their variables are set:
// TOVUI_LOG (one line per toolkit event), TOVUI_DUMP_PNG (frame to PNG on
// SIGUSR2) and TOVUI_FILE_DIALOG_REPLY (answers the next file dialog).
#ifndef TOVUI_X11_TEST_HOOKS_H
#define TOVUI_X11_TEST_HOOKS_H

#include <cairo/cairo.h>

#include <initializer_list>
#include <string>

namespace tovui {

class TestHooks {
public:
    TestHooks() = default;
    TestHooks(const TestHooks&) = delete;
    TestHooks& operator=(const TestHooks&) = delete;
    ~TestHooks();

    void init_from_env();
    // Appends fields joined by tabs as one line; tabs/newlines inside fields become spaces.
    void log(std::initializer_list<std::string> fields) const;
    // Read end of the SIGUSR2 self-pipe, or -1.
    int dump_fd() const { return dump_pipe_r_; }
    // Consumes the pipe; true when a dump was requested.
    bool take_dump_request();
    // Writes the surface to the PNG path (atomically via a temporary file).
    void dump_png(cairo_surface_t* surface) const;
    bool dump_pending = false;

    // The automatic answer for file dialogs ("" when none): a path or "cancel".
    std::string dialog_reply() const;

private:
    std::string log_path_;
    std::string png_path_;
    std::string dialog_reply_;
    bool dialog_reply_set_ = false;
    int dump_pipe_r_ = -1;
};

}  // namespace tovui

#endif
