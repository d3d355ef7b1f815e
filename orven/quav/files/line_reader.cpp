#include "orven/quav/files/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

quav_line_reader::quav_line_reader(const char* path, size_t max_bytes) : max_bytes_(max_bytes) {
    if (!path || !*path) return;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return;
    }
    file_ = fdopen(fd, "r");
    if (!file_) close(fd);
}

quav_line_reader::~quav_line_reader() {
    if (file_) std::fclose(file_);
}

bool quav_line_reader::next(std::string& line) {
    line.clear();
    if (!file_) return false;
    int c = std::getc(file_);
    if (c == EOF) {
        failed_ = std::ferror(file_) != 0;
        return false;
    }
    while (c != EOF && c != '\n') {
        if (line.size() < max_bytes_) line.push_back(static_cast<char>(c));
        c = std::getc(file_);
    }
    if (c == EOF && std::ferror(file_)) {
        failed_ = true;
        return false;
    }
    return true;
}
