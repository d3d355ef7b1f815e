/*
 * Implements test hooks that are switched on by environment variables: a tab-separated event log
 * appended to a file, a PNG dump of the frame requested by SIGUSR2, and a fixed reply for file
 * dialogs. The signal handler writes a byte to a non-blocking self-pipe; the loop polls dump_fd(),
 * take_dump_request drains the pipe, and dump_png writes the surface through an atomic file.
 */
#include "tovui/x11/test_hooks.h"

#include "base/env.h"
#include "base/files.h"
#include "tovui/core/log_file.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tovui {

namespace {

// Signal handlers are process-wide; one write end serves the window that installed it.
volatile sig_atomic_t g_dump_pipe_w = -1;

// Does only async-signal-safe work and restores errno. A full pipe drops the byte, which loses
// nothing because one pending byte already triggers a dump.
void on_sigusr2(int) {
    int saved = errno;
    int fd = g_dump_pipe_w;
    if (fd >= 0) {
        char c = 1;
        ssize_t r = write(fd, &c, 1);
        (void)r;
    }
    errno = saved;
}

}  // namespace

TestHooks::~TestHooks() {
    if (dump_pipe_r_ >= 0) {
        // The global is cleared before the close, so a signal arriving later writes nothing.
        if (g_dump_pipe_w >= 0) {
            int w = g_dump_pipe_w;
            g_dump_pipe_w = -1;
            close(w);
        }
        close(dump_pipe_r_);
    }
}

void TestHooks::init_from_env() {
    if (const char* p = base::env_nonempty("TOVUI_LOG")) log_path_ = p;
    if (const char* p = base::env_nonempty("TOVUI_FILE_DIALOG_REPLY")) {
        dialog_reply_ = p;
        dialog_reply_set_ = true;
    }
    // Only the first window to see the variable gets the pipe and handler; later ones keep dump_fd
    // at -1 and no PNG path.
    if (const char* p = base::env_nonempty("TOVUI_DUMP_PNG"); p && g_dump_pipe_w < 0) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            png_path_ = p;
            dump_pipe_r_ = fds[0];
            g_dump_pipe_w = fds[1];
            struct sigaction sa {};
            sa.sa_handler = on_sigusr2;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESTART;
            sigaction(SIGUSR2, &sa, nullptr);
        }
    }
}

void TestHooks::log(std::initializer_list<std::string> fields) const {
    if (log_path_.empty()) return;
    std::string line;
    for (const auto& f : fields) {
        if (!line.empty()) line += '\t';
        line += log_field(f);
    }
    line += '\n';
    append_to_log(log_path_, line);
}

bool TestHooks::take_dump_request() {
    if (dump_pipe_r_ < 0) return false;
    bool any = false;
    char buf[64];
    while (read(dump_pipe_r_, buf, sizeof buf) > 0) any = true;
    return any;
}

void TestHooks::dump_png(cairo_surface_t* surface) const {
    if (png_path_.empty() || !surface) return;
    // The test reading it sees the last whole picture, never half of one.
    base::AtomicFile file;
    if (!file.open(png_path_)) return;
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        std::string_view bytes(reinterpret_cast<const char*>(data), length);
        return static_cast<base::AtomicFile*>(closure)->write(bytes) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    };
    // The file is committed only when cairo wrote the whole PNG.
    if (cairo_surface_write_to_png_stream(surface, write, &file) == CAIRO_STATUS_SUCCESS) file.commit();
}

std::string TestHooks::dialog_reply() const {
    // Every dialog of the process gets the same answer, so a test can open several.
    return dialog_reply_set_ ? dialog_reply_ : std::string{};
}

}  // namespace tovui
