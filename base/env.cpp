/*
 * Looks up environment variables and the user's home directory, falling back from $HOME to the
 * password database and then to "/tmp".
 */
#include "base/env.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace base {

const char* env_nonempty(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

bool env_is(const char* name, const char* value) {
    const char* set = std::getenv(name);
    return set && std::strcmp(set, value) == 0;
}

std::string home_dir() {
    if (const char* home = env_nonempty("HOME")) return home;
    const long cap = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system sets no bound, so a 16384-byte buffer is used then.
    std::vector<char> buf(cap > 0 ? static_cast<std::size_t>(cap) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with `found` null when the account has no entry, so the result and the
    // pointer are both checked.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    return "/tmp";
}

}  // namespace base
