// Fixed system paths (/usr/share/..., /usr/bin/...) are read through one
// prefix so that tests can point them into a private tree. Empty in the
// program.
#ifndef VEYLA_DAEMON_SYSTEM_ROOT_H
#define VEYLA_DAEMON_SYSTEM_ROOT_H

#include <string>

namespace veyla {

// `absolute` is an absolute path such as "/usr/share/sounds".
std::string system_path(const std::string& absolute);

// Only for tests.
void set_system_root_for_tests(const std::string& root);

}  // namespace veyla

#endif
