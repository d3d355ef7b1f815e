// Facts about the running process and unique identifiers.
#ifndef VEYLA_LIB_PROCESS_H
#define VEYLA_LIB_PROCESS_H

#include <cstdint>
#include <string>
#include <string_view>

namespace veyla {

// $USER, else the passwd login name of the real user id, else "user".
std::string user_name();
// Modification time; false with both outputs 0 when stat fails.
bool file_mtime(const std::string& path, int64_t& seconds, long& nanoseconds);
// prefix-SECONDS-MICROS-PID-COUNTER, e.g. "ev-1767225600-000123-4242-1".
std::string make_unique_id(std::string_view prefix);

}  // namespace veyla

#endif
