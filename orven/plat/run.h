// External commands without a shell: lookup, a runner with a hard deadline
// and captured output, the privilege prefix, a detached spawner and process
// signalling by name.
#ifndef ORVEN_PLAT_RUN_H
#define ORVEN_PLAT_RUN_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Runner results besides the child's exit status 0..255.
enum {
    ORVEN_RUN_ERROR = -1,      // bad vector, pipe, fork or waitpid failure
    ORVEN_RUN_SIGNALLED = 1,   // the child ended through a signal
    ORVEN_RUN_TIMEOUT = 124,   // deadline passed, the child's group killed
    ORVEN_RUN_NOT_FOUND = 127  // execvp failed in the child
};

// Whether the command can be executed: a name with '/' is tested as a path,
// else each non-empty element of PATH (a default list when PATH is unset or
// empty). Never the current directory by accident.
bool orven_have_cmd(const char* name);

// Runs argv (NULL-terminated, argv[0] looked up on PATH) in its own process
// group with stdin from /dev/null. With out != NULL and size > 0, stdout and
// stderr are captured into out (at most size - 1 bytes, NUL-terminated, the
// rest drained and dropped); otherwise they go to /dev/null. timeout_ms > 0
// is a deadline for the whole run: at the deadline the group is killed and
// the result is 124, even when the child has already closed its output.
int orven_run_cmd_timeout(const char* const* argv, char* out, size_t size, int timeout_ms);
// The same, and *captured (when not NULL) is the number of bytes put into
// out: output may hold NUL bytes, which end it as a C string.
int orven_run_cmd_capture(const char* const* argv, char* out, size_t size, int timeout_ms, size_t* captured);

// Fills words with the privilege prefix ("doas" | "sudo" "-n" | "sudo" when
// room is 1 | "pkexec") and returns the word count; 0 as root or when none
// is installed.
int orven_priv_prefix(const char** words, int room);

// orven_run_cmd_timeout on the prefix followed by argv (at most 31 words in
// all; further words are dropped).
int orven_run_priv_timeout(const char* const* argv, char* out, size_t size, int timeout_ms);

// Starts argv in a new session, re-parented to init, with /dev/null as its
// standard streams. 0 once the intermediate process is reaped, -1 for a bad
// vector or a failed fork. An exec failure cannot be seen.
int orven_spawn_detached(const char* const* argv);

// Sends sig to every process of the real user whose command name (or its
// last path component) equals one of names, found through `ps`. Never pid 1
// or the caller itself.
void orven_signal_procs(const char* const* names, int count, int sig);

#ifdef __cplusplus
}
#endif

#endif
