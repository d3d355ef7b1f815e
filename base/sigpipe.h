// The process-wide SIGPIPE setting: writes to a closed pipe or socket fail
// with an error the writer reports, instead of ending the process. Commands
// the process starts get the default action back.
#ifndef BASE_SIGPIPE_H
#define BASE_SIGPIPE_H

namespace base {

// Call once at start-up, before any handle is written.
void ignore_sigpipe();

// Ends the process as the default SIGPIPE action would have, for output
// whose errors are not reported when its reader has gone away.
[[noreturn]] void die_of_sigpipe();

}  // namespace base

#endif
