// Small process helpers shared by the player, the popup and the client.
#ifndef VEYLA_DAEMON_PROCESS_UTIL_H
#define VEYLA_DAEMON_PROCESS_UTIL_H

#include <string>
#include <vector>

namespace veyla {

// Puts /dev/null on descriptors 0, 1 and 2; they stay inherited when it
// cannot be opened. For use in a freshly forked child.
void redirect_std_to_dev_null();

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

// Starts a command in its own session through a short-lived intermediate
// process, so it is re-parented away at once. argv[0] goes to execvp.
void spawn_detached(const std::vector<std::string>& argv);

}  // namespace veyla

#endif
