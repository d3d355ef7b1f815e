// Disk files: reading in 8192-byte chunks, lines byte by byte, and writes
// flushed at once. Every operation on a closed handle names the file.
#include "vesk/host/handles/real_file_handle.h"

#include <cerrno>
#include <cstring>

#include "base/unique_fd.h"
#include "vesk/core/error.h"
#include "vesk/host/handles/chunked_read.h"

namespace vesk {

namespace {

struct ModeEntry {
    std::string_view vesk_mode;
    const char* c_mode;
};

constexpr ModeEntry kModes[] = {
    {"r", "rb"},     {"rb", "rb"},     {"w", "wb"},      {"wb", "wb"},    {"a", "ab"},
    {"ab", "ab"},    {"r+", "r+b"},    {"r+b", "r+b"},   {"rb+", "r+b"},  {"w+", "w+b"},
    {"w+b", "w+b"},  {"wb+", "w+b"},   {"a+", "a+b"},    {"a+b", "a+b"},  {"ab+", "a+b"},
};

const char* c_mode_of(std::string_view mode) {
    for (const ModeEntry& e : kModes)
        if (e.vesk_mode == mode) return e.c_mode;
    return nullptr;
}

}  // namespace

RealFileHandle::~RealFileHandle() { close(); }

void RealFileHandle::close() {
    if (!file) return;
    std::fclose(file);
    file = nullptr;
}

int RealFileHandle::fileno() { return file ? ::fileno(file) : -1; }

std::vector<uint8_t> RealFileHandle::read() {
    if (!file) throw VeskError("read on closed file: " + path);
    std::vector<uint8_t> out;
    for (;;) {
        size_t old = out.size();
        out.resize(old + kReadChunk);
        size_t got = std::fread(out.data() + old, 1, kReadChunk, file);
        out.resize(old + got);
        if (got < kReadChunk) break;
    }
    if (std::ferror(file)) throw VeskError("read error on file: " + path);
    return out;
}

std::optional<std::string> RealFileHandle::readl() {
    if (!file) throw VeskError("readl on closed file: " + path);
    std::string line;
    // The handle belongs to one thread, so the unlocked form is safe and
    // keeps reading large files line by line cheap.
    for (;;) {
        int c = getc_unlocked(file);
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (c == EOF) break;
        line.push_back(static_cast<char>(c));
    }
    if (std::ferror(file)) throw VeskError("readl error on file: " + path);
    if (line.empty()) return std::nullopt;
    return line;
}

std::vector<uint8_t> RealFileHandle::readn(size_t n) {
    if (!file) throw VeskError("readn on closed file: " + path);
    if (n == 0) return {};
    std::vector<uint8_t> out =
        read_up_to(n, [this](uint8_t* dst, size_t want) { return std::fread(dst, 1, want, file); });
    if (std::ferror(file)) throw VeskError("readn error on file: " + path);
    return out;
}

size_t RealFileHandle::write(const uint8_t* data, size_t len) {
    if (!file) throw VeskError("write on closed file: " + path);
    if (len == 0) return 0;
    size_t written = std::fwrite(data, 1, len, file);
    std::fflush(file);
    if (written < len || std::ferror(file)) throw VeskError("write error on file: " + path);
    return len;
}

std::shared_ptr<IOHandle> RealFileHandle::accept() {
    throw VeskError("file handle is not a server socket");
}

std::shared_ptr<IOHandle> open_real_file(const std::string& path, std::string_view mode) {
    const char* c_mode = c_mode_of(mode);
    if (!c_mode) throw VeskError("invalid file mode: " + std::string(mode));
    // fopen would stop at an embedded NUL and open a different file than the
    // one named; no file name can hold one, so refuse it as the system would.
    if (path.find('\0') != std::string::npos)
        throw VeskError("cannot open file '" + path + "': " + std::strerror(EINVAL));
    FILE* f = std::fopen(path.c_str(), c_mode);
    if (!f) {
        int err = errno;
        throw VeskError("cannot open file '" + path + "': " + std::strerror(err));
    }
    base::UniqueFile guard(f);
    auto handle = std::make_shared<RealFileHandle>(f, path);
    guard.release();
    return handle;
}

}  // namespace vesk
