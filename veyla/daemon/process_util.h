// Small process helpers shared by the player, the popup and the client.
#ifndef VEYLA_DAEMON_PROCESS_UTIL_H
#define VEYLA_DAEMON_PROCESS_UTIL_H

#include <string>

namespace veyla {

// Detaches the running program itself: `detached` in a grandchild in its
// own session with its standard streams on /dev/null (it ends with _exit),
// `caller` once the intermediate process has been reaped.
enum class ForkSide { caller, detached, failed };
ForkSide fork_detached();

void sleep_ms(int ms);

// Blocking waitpid, retried on EINTR. Returns the raw status, or -1.
int wait_child_blocking(int pid);

// Adds O_NONBLOCK and FD_CLOEXEC; errors are ignored.
void set_nonblock_cloexec(int fd);

// A regular file with execute permission.
bool is_executable_file(const std::string& path);

// Each non-empty PATH element + "/" + name; the first executable regular
// file wins.
bool find_in_path(const std::string& name, std::string& out);

}  // namespace veyla

#endif
