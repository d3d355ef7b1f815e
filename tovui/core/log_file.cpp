/*
 * Makes text safe for log fields and appends text to log files.
 */
#include "tovui/core/log_file.h"

#include "base/io.h"
#include "base/unique_fd.h"

#include <fcntl.h>

namespace tovui {

std::string log_field(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

// O_APPEND puts each write at the end; 0600 applies only when the file is created, and a failed
// open writes nothing.
void append_to_log(const std::string& path, std::string_view text) {
    base::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (fd) base::write_all(fd.get(), text);
}

}  // namespace tovui
