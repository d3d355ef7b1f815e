// Small process helpers shared by the player, the popup and the client.
#ifndef VEYLA_DAEMON_PROCESS_UTIL_H
#define VEYLA_DAEMON_PROCESS_UTIL_H

#include <string>

namespace veyla {

void sleep_ms(int ms);

// Adds O_NONBLOCK and FD_CLOEXEC; errors are ignored.
void set_nonblock_cloexec(int fd);

// A regular file with execute permission.
bool is_executable_file(const std::string& path);

// Each non-empty PATH element + "/" + name; the first executable regular
// file wins.
bool find_in_path(const std::string& name, std::string& out);

}  // namespace veyla

#endif
