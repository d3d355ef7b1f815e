// Reads a text file line by line, keeping at most a fixed number of bytes of
// each line: the rest of an over-long line is skipped, never read as a line
// of its own. A byte-order mark at the start of the file is dropped.
#ifndef ORVEN_QUAV_FILES_LINE_READER_H
#define ORVEN_QUAV_FILES_LINE_READER_H

#include <cstdio>
#include <string>

#include "base/unique_fd.h"

namespace quav {

class quav_line_reader {
public:
    // Opens a regular file; ok() tells whether that worked. Anything else (a
    // FIFO, a device, a directory) is refused without blocking.
    quav_line_reader(const char* path, size_t max_bytes);

    bool ok() const { return static_cast<bool>(file_); }
    // The next line without its LF; false at the end or on a read error.
    bool next(std::string& line);
    // A read error happened (as opposed to a clean end of file).
    bool failed() const { return failed_; }

private:
    base::UniqueFile file_;
    size_t max_bytes_;
    bool at_start_ = true;
    bool failed_ = false;
};

}  // namespace quav

#endif
