// Facts about the running process and unique identifiers.
#ifndef VEYLA_LIB_PROCESS_H
#define VEYLA_LIB_PROCESS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veyla {

// $HOME when set and not empty, else "/tmp".
std::string home_dir();
// $USER, else the passwd login name of the real user id, else "user".
std::string user_name();
// Directory of the running program from /proc/self/exe; "" when unknown.
std::string exe_dir();
// Modification time; false with both outputs 0 when stat fails.
bool file_mtime(const std::string& path, int64_t& seconds, long& nanoseconds);
// prefix-SECONDS-MICROS-PID-COUNTER, e.g. "ev-1767225600-000123-4242-1".
std::string make_unique_id(std::string_view prefix);

// Puts /dev/null on descriptors 0, 1 and 2; they stay inherited when it
// cannot be opened. For use in a freshly forked child.
void redirect_std_to_dev_null();

// Starts a command fully detached: in a new session, standard streams on
// /dev/null, re-parented away at once so it is never our zombie. argv[0]
// is looked up on PATH unless it holds a '/'. False when not even the
// intermediate process could be started; nothing for an empty vector.
bool spawn_detached(const std::vector<std::string>& argv);

// The same for the running program itself: `detached` in a grandchild in
// its own session with its standard streams on /dev/null (it ends with
// _exit), `caller` once the intermediate process has been reaped.
enum class ForkSide { caller, detached, failed };
ForkSide fork_detached();

}  // namespace veyla

#endif
