#include "orven/plat/internal/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/files.h"

namespace orven_plat {

void mkdir_p(const char* path, mode_t mode) {
    // A cut path would create a directory nobody asked for.
    if (!path || !*path || strlen(path) >= 512) return;
    base::mkdir_p(path, mode);
}

base::UniqueFile open_text_file(const char* path) {
    if (!path) return base::UniqueFile();
    base::UniqueFd fd = base::open_regular_for_reading(path);
    if (!fd) return base::UniqueFile();
    base::UniqueFile file(fdopen(fd.get(), "r"));
    if (file) fd.release();
    return file;
}

int read_buf(const char* path, char* buf, size_t size) {
    if (!buf || size == 0) return -1;
    buf[0] = '\0';
    if (!path) return -1;
    base::UniqueFd fd = base::open_regular_for_reading(path);
    if (!fd) return -1;
    // A plain read loop, not a whole-file read: /proc files report size 0
    // and a large file is wanted only up to the buffer.
    size_t held = 0;
    while (held + 1 < size) {
        ssize_t n = read(fd.get(), buf + held, size - held - 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        held += static_cast<size_t>(n);
    }
    buf[held] = '\0';
    return held > 0 ? 0 : -1;
}

int read_line(const char* path, char* buf, size_t size) {
    if (!buf || size == 0 || !path) return -1;
    buf[0] = '\0';
    base::UniqueFile f = open_text_file(path);
    if (!f) return -1;
    // fgets takes an int count; our callers use small buffers anyway.
    int count = size > 4096 ? 4096 : static_cast<int>(size);
    if (!fgets(buf, count, f.get())) {
        buf[0] = '\0';
        return -1;
    }
    size_t len = strlen(buf);
    while (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) buf[--len] = '\0';
    return 0;
}

bool write_existing(const char* path, const char* text) {
    // O_NONBLOCK: a FIFO without a reader fails the open instead of
    // blocking it; one with a reader is refused below. Writes to a regular
    // file do not heed the flag.
    base::UniqueFd fd(open(path, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) return false;
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size_t len = strlen(text);
    ssize_t n;
    do {
        n = write(fd.get(), text, len);
    } while (n < 0 && errno == EINTR);
    return n >= 0 && static_cast<size_t>(n) == len;
}

bool write_file(const char* path, const char* text) {
    base::ReplaceOptions options;
    options.mode = 0644;
    return static_cast<bool>(base::replace_file(path, text, options));
}

std::vector<std::string> list_dir(const char* path) {
    std::vector<std::string> names;
    base::UniqueDir dir(opendir(path));
    if (!dir) return names;
    while (const dirent* e = readdir(dir.get())) {
        if (e->d_name[0] == '.') continue;
        names.emplace_back(e->d_name);
    }
    // readdir order differs between file systems; keep "the first" stable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace orven_plat
