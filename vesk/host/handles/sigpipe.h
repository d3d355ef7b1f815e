// The process-wide SIGPIPE setting: writes to a closed pipe or socket fail
// with an error the writer reports, instead of ending the process.
#pragma once

namespace vesk {

// Call once at start-up, before any handle is written.
void ignore_sigpipe();

}  // namespace vesk
