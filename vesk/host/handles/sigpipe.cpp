// Ignoring SIGPIPE for the whole process.
#include "handles/sigpipe.h"

#include <csignal>

namespace vesk {

void ignore_sigpipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace vesk
