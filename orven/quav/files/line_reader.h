// Reads a text file line by line, keeping at most a fixed number of bytes of
// each line: the rest of an over-long line is skipped, never read as a line
// of its own.
#ifndef ORVEN_QUAV_FILES_LINE_READER_H
#define ORVEN_QUAV_FILES_LINE_READER_H

#include <cstdio>
#include <string>

class quav_line_reader {
public:
    // Opens a regular file; ok() tells whether that worked.
    quav_line_reader(const char* path, size_t max_bytes);
    ~quav_line_reader();
    quav_line_reader(const quav_line_reader&) = delete;
    quav_line_reader& operator=(const quav_line_reader&) = delete;

    bool ok() const { return file_ != nullptr; }
    // The next line without its LF; false at the end or on a read error.
    bool next(std::string& line);
    // A read error happened (as opposed to a clean end of file).
    bool failed() const { return failed_; }

private:
    std::FILE* file_ = nullptr;
    size_t max_bytes_;
    bool failed_ = false;
};

#endif
