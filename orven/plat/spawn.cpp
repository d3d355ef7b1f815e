#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "orven/plat/run.h"

extern "C" int orven_spawn_detached(const char* const* argv) {
    if (!argv || !argv[0]) return -1;
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        setsid();
        // The intermediate process ends at once, so the program is
        // re-parented to init and never becomes the caller's zombie.
        if (fork() != 0) _exit(0);
        int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null_fd >= 0) {
            for (int target = 0; target <= 2; ++target) {
                if (null_fd == target)
                    fcntl(null_fd, F_SETFD, 0);
                else
                    dup2(null_fd, target);
            }
            if (null_fd > 2) close(null_fd);
        }
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(ORVEN_RUN_NOT_FOUND);
    }
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}
