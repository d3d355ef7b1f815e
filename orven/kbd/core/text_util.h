// Small text helpers shared by the file readers of the keyboard manager.
#ifndef ORVEN_KBD_CORE_TEXT_UTIL_H
#define ORVEN_KBD_CORE_TEXT_UTIL_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace kbd {

// The blanks the keyboard manager trims (with base::trim): spaces, tabs, CR
// and LF.
inline constexpr std::string_view line_blanks = " \t\r\n";

// Splits at a separator; empty pieces are kept.
std::vector<std::string_view> split(std::string_view text, char sep);

// The lines of a text, each with its own line end (the last may have none).
// Lines are whole, however long: a long line is never judged in pieces.
std::vector<std::string_view> lines_with_ends(std::string_view text);

// The whole file, or nothing when it cannot be opened or read. Anything but
// a regular file (a FIFO, a device, a directory) counts as one that cannot
// be opened: it would block the reader or feed it forever.
std::optional<std::string> read_file(const std::string& path);

// "key=value" line helpers: true when `line` is `key` followed by '=', a
// space or a tab.
bool starts_with_key(std::string_view line, std::string_view key);

}  // namespace kbd

#endif
