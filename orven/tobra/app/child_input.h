// Runs a helper program with a short text on its standard input and waits
// for it within a bound: the password checker and the clipboard writers.
#ifndef ORVEN_TOBRA_APP_CHILD_INPUT_H
#define ORVEN_TOBRA_APP_CHILD_INPUT_H

#include <cstddef>

// How long a helper may take before it is killed: a hung helper must not
// freeze the window with the master key in memory.
constexpr int TOBRA_HELPER_TIMEOUT_MS = 10000;

struct tobra_child_result {
    bool started;    // pipe and fork worked
    bool wrote_all;  // every input byte reached the pipe
    bool timed_out;  // killed at the bound
    bool exited;     // ended normally ...
    int status;      // ... with this exit status
};

// argv[0] with a '/' runs as that path, else it is looked up on PATH. The
// child's stdin is the input (no terminator added), stdout and stderr go to
// /dev/null; an exec failure is exit status 127.
tobra_child_result tobra_run_with_input(const char* const* argv, const char* input, size_t len, int timeout_ms);

#endif
