// Starting other programs: fire-and-forget, or fed a text and waited for
// with a deadline.
#ifndef BASE_PROCESS_H
#define BASE_PROCESS_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Points standard input (unless kept), output and error at /dev/null: for a
// child that must not write into its parent's terminal or log.
void streams_to_dev_null(bool keep_stdin = false);

// Blocking waitpid, retried on EINTR: the raw status, or -1.
int wait_child(pid_t pid);

// Non-blocking: true once the child has ended, reaped now (its raw status
// into `status` when given) or no longer ours to wait for.
bool child_ended(pid_t pid, int* status = nullptr);

// Detaches the running program itself: `detached` in a grandchild in its
// own session with its standard streams on /dev/null (it ends with _exit),
// `caller` once the intermediate process has been reaped.
enum class ForkSide { caller, detached, failed };
ForkSide fork_detached();

// For a child between fork and exec: a clean signal state, since a blocked
// or ignored signal stays so across exec (a daemon that blocks SIGTERM or
// ignores SIGPIPE must not hand that to the programs it starts).
void reset_signals_in_child();

// For a child between fork and exec: it gets `sig` when `parent`, the
// process that forked it, ends, however it ends (the setting survives exec
// but not the child's own forks). A parent already gone ends it at once.
void end_with_parent(pid_t parent, int sig);

// Runs argv[0] (looked up on PATH unless it holds a slash) in a new session
// with its standard streams on /dev/null, re-parented to init through an
// intermediate process, so it is never the caller's zombie and outlives it.
// Signals the caller blocks or ignores are restored for it. False when the
// intermediate process could not be started; a program that cannot be run
// is not reported (the caller no longer knows it).
bool spawn_detached(const char* const* argv);
bool spawn_detached(const std::vector<std::string>& argv);

struct ChildResult {
    bool started = false;    // fork succeeded
    bool wrote_all = false;  // the whole input reached the child's pipe
    bool timed_out = false;  // killed at the deadline
    bool exited = false;     // ended by exit(): `status` holds its code
    int status = -1;
    bool succeeded() const { return exited && status == 0; }
};

// Runs argv with `input` on its standard input (closed after it) and its
// output discarded, in a process group of its own; the group is killed when
// it has not exited `timeout_ms` after the start.
ChildResult run_with_input(const char* const* argv, std::string_view input, int timeout_ms);

}  // namespace base

#endif
