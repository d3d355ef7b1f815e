/*
 * Implements the bounded line reader. The constructor opens the path as a regular file and wraps
 * the descriptor in a stdio stream. Each next() call then reads one line, keeps at most max_bytes_
 * of it, and strips a leading byte-order mark from the first line only.
 */
#include "orven/quav/files/line_reader.h"

#include "base/files.h"
#include "base/text.h"

namespace quav {

quav_line_reader::quav_line_reader(const char* path, size_t max_bytes) : max_bytes_(max_bytes) {
    if (!path || !*path) return;
    base::UniqueFd fd = base::open_regular_for_reading(path);
    if (!fd) return;
    file_ = base::UniqueFile(fdopen(fd.get(), "r"));
    // The stream takes over the descriptor only once fdopen succeeds; if it fails, the UniqueFd
    // still closes it.
    if (file_) fd.release();
}

bool quav_line_reader::next(std::string& line) {
    line.clear();
    if (!file_) return false;
    std::FILE* f = file_.get();
    int c = std::getc(f);
    if (c == EOF) {
        failed_ = std::ferror(f) != 0;
        return false;
    }
    // A byte-order mark is no part of the first line, nor of its length.
    const size_t keep = at_start_ ? max_bytes_ + base::utf8_bom.size() : max_bytes_;
    while (c != EOF && c != '\n') {
        if (line.size() < keep) line.push_back(static_cast<char>(c));
        c = std::getc(f);
    }
    if (c == EOF && std::ferror(f)) {
        failed_ = true;
        return false;
    }
    if (at_start_) {
        at_start_ = false;
        line.erase(0, line.size() - base::without_bom(line).size());
        if (line.size() > max_bytes_) line.resize(max_bytes_);
    }
    return true;
}

}  // namespace quav
