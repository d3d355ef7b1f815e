// The test logs' lines: tab-separated fields appended to a file.
#ifndef TOVUI_CORE_LOG_FILE_H
#define TOVUI_CORE_LOG_FILE_H

#include <string>
#include <string_view>

namespace tovui {

// A field of a tab-separated test log line: tabs and line ends become spaces.
std::string log_field(std::string_view s);
// Appends text to a test log file (created 0600); errors are ignored.
void append_to_log(const std::string& path, std::string_view text);

}  // namespace tovui

#endif
