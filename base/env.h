// Where the user's files live, from the environment.
#ifndef BASE_ENV_H
#define BASE_ENV_H

#include <string>

namespace base {

// The variable's value, or null when it is unset or empty (an empty
// XDG_CONFIG_HOME means "use the default", not "the current directory").
const char* env_nonempty(const char* name);

// True when the variable is set to exactly `value` (a switch like NAME=1).
bool env_is(const char* name, const char* value);

// $HOME when set, else the account's home from the password database, else
// /tmp. An empty home in either place counts as none: it would put the
// user's files in the current directory.
std::string home_dir();

}  // namespace base

#endif
