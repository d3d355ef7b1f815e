// Shell commands through system() and popen(). Both flush the C streams
// first so that our own buffered output comes before the command's.
#include "system/shell.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "error.h"
#include "system/file_status.h"

namespace vesk {

namespace {

void flush_standard_streams() {
    std::fflush(stdout);
    std::fflush(stderr);
}

// pclose() runs when the pipe is dropped by an exception; the normal path
// calls it itself to learn the status.
struct PipeCloser {
    void operator()(FILE* f) const { pclose(f); }
};
using PipePtr = std::unique_ptr<FILE, PipeCloser>;

constexpr size_t kChunk = 4096;

}  // namespace

int64_t shell_status(int wait_status) {
    if (wait_status == -1) return -1;
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

int64_t run_shell_command(std::string_view cmd) {
    flush_standard_streams();
    // The shell would run only the text before an embedded NUL: a command
    // other than the one asked for. Report it as a failed call instead.
    if (!is_host_path(cmd)) return -1;
    const std::string command(cmd);
    return shell_status(std::system(command.c_str()));
}

CapturedCommand capture_shell_command(std::string_view cmd) {
    flush_standard_streams();
    const std::string command(cmd);
    if (!is_host_path(cmd)) throw VeskError("failed to spawn command: " + command);
    PipePtr pipe(popen(command.c_str(), "r"));
    if (!pipe) throw VeskError("failed to spawn command: " + command);

    CapturedCommand result;
    char chunk[kChunk];
    for (;;) {
        const size_t got = std::fread(chunk, 1, kChunk, pipe.get());
        result.output.append(chunk, got);
        if (got == kChunk) continue;
        // A signal that interrupts the read leaves a short chunk with the
        // error flag set; the command may still have more to say, so only a
        // real end or a real error ends the capture.
        if (std::ferror(pipe.get()) && errno == EINTR) {
            std::clearerr(pipe.get());
            continue;
        }
        break;
    }
    result.status = shell_status(pclose(pipe.release()));
    return result;
}

}  // namespace vesk
