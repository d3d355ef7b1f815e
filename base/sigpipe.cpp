// Ignoring SIGPIPE for the whole process, and dying of it on purpose.
#include "base/sigpipe.h"

#include <unistd.h>

#include <csignal>

namespace base {

void ignore_sigpipe() { std::signal(SIGPIPE, SIG_IGN); }

void die_of_sigpipe() {
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe_only, nullptr);
    std::raise(SIGPIPE);
    _exit(128 + SIGPIPE);
}

}  // namespace base
