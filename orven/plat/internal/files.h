// Small-file and path helpers shared inside the platform library.
#ifndef ORVEN_PLAT_INTERNAL_FILES_H
#define ORVEN_PLAT_INTERNAL_FILES_H

#include <stddef.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "base/unique_fd.h"

namespace orven_plat {

// Creates path and its missing ancestors with mode; errors are ignored. A path
// of 512 characters or more is refused rather than cut.
void mkdir_p(const char* path, mode_t mode);

// A regular file opened for stdio reading; anything else (a FIFO, a device,
// a directory) is refused at once instead of blocking the caller.
base::UniqueFile open_text_file(const char* path);

// Whole small file into buf (at most size - 1 bytes, NUL-terminated).
// 0 when at least one byte was read, else -1.
int read_buf(const char* path, char* buf, size_t size);

// First line without its line end. 0 on success, -1 when there is no line.
int read_line(const char* path, char* buf, size_t size);

// Writes text to an existing regular file (sysfs attributes): one open
// without O_CREAT, one write, true only when all of it was taken.
bool write_existing(const char* path, const char* text);

// Replaces path with text (mode 0644, through a temporary file and rename).
bool write_file(const char* path, const char* text);

// Entry names of a directory, sorted, without those starting with '.'.
// Empty when it cannot be opened.
std::vector<std::string> list_dir(const char* path);

}  // namespace orven_plat

#endif
