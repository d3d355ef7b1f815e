// Taking the closed standard descriptors at start-up.
#include "base/std_fds.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/io.h"

namespace base {

void reserve_standard_fds() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one: those below are taken by now.
        if (::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY) == fd) continue;
        const std::string why = std::string(program_invocation_short_name) +
                                ": cannot open /dev/null for a closed standard descriptor: " +
                                std::strerror(errno) + "\n";
        write_all(2, why);
        _exit(1);
    }
}

}  // namespace base
