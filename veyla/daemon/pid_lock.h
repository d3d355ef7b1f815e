// The per-user lock that keeps a second daemon from starting: an exclusive
// flock on veylad.pid, held for the daemon's lifetime.
#ifndef VEYLA_DAEMON_PID_LOCK_H
#define VEYLA_DAEMON_PID_LOCK_H

#include <sys/types.h>

#include <functional>
#include <string>

#include "base/unique_fd.h"

namespace veyla {

// Opens (creating it with mode 0644) and locks the pid file. 0 with the
// locked descriptor in `locked`; 1 with errno set when it cannot be opened
// or is not a regular file (EINVAL); 2 when another daemon holds it, with
// the pid the file names in `holder` (0 when it names none). The file is
// only read, never changed, unless the lock is won. `before_lock` runs
// between the open and the lock, where a stopping daemon may remove the file.
int claim_pid_file(const std::string& path, base::UniqueFd& locked, pid_t* holder = nullptr,
                   const std::function<void()>& before_lock = {});

}  // namespace veyla

#endif
