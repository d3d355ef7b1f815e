// Owners of the C library's handles: each closes what it holds exactly once.
#ifndef BASE_UNIQUE_FD_H
#define BASE_UNIQUE_FD_H

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace base {

// Owns a file descriptor, where -1 means empty. valid() tests fd_ >= 0, so any negative value
// counts as empty. A move hands the descriptor over through release(), which leaves the source at
// -1, so only one owner ever closes it.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }

    int release() { return std::exchange(fd_, -1); }
    // Closes any held descriptor first, then takes the new one.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now and reports close's result, for writers that must know
    // their data reached the file.
    int close() {
        // An empty owner returns 0 without calling close. Otherwise the owner is marked empty
        // before close runs, so the destructor never closes the descriptor again, even when close
        // reports an error.
        if (fd_ < 0) return 0;
        return ::close(std::exchange(fd_, -1));
    }

private:
    int fd_ = -1;
};

// Holds a stdio stream in the same way, with nullptr as empty. close() returns fclose's result,
// which is where a failure to write out buffered data is reported.
class UniqueFile {
public:
    UniqueFile() = default;
    explicit UniqueFile(FILE* file) : file_(file) {}
    UniqueFile(UniqueFile&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
    UniqueFile& operator=(UniqueFile&& other) noexcept {
        if (this != &other) reset(std::exchange(other.file_, nullptr));
        return *this;
    }
    UniqueFile(const UniqueFile&) = delete;
    UniqueFile& operator=(const UniqueFile&) = delete;
    ~UniqueFile() { reset(); }

    FILE* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    FILE* release() { return std::exchange(file_, nullptr); }
    void reset(FILE* file = nullptr) {
        if (file_) std::fclose(file_);
        file_ = file;
    }
    int close() {
        if (!file_) return 0;
        return std::fclose(std::exchange(file_, nullptr));
    }

private:
    FILE* file_ = nullptr;
};

// Holds a directory stream. It has no release or close, so the stream is closed only by reset or
// the destructor.
class UniqueDir {
public:
    UniqueDir() = default;
    explicit UniqueDir(DIR* dir) : dir_(dir) {}
    UniqueDir(UniqueDir&& other) noexcept : dir_(std::exchange(other.dir_, nullptr)) {}
    UniqueDir& operator=(UniqueDir&& other) noexcept {
        if (this != &other) reset(std::exchange(other.dir_, nullptr));
        return *this;
    }
    UniqueDir(const UniqueDir&) = delete;
    UniqueDir& operator=(const UniqueDir&) = delete;
    ~UniqueDir() { reset(); }

    DIR* get() const { return dir_; }
    explicit operator bool() const { return dir_ != nullptr; }
    void reset(DIR* dir = nullptr) {
        if (dir_) ::closedir(dir_);
        dir_ = dir;
    }

private:
    DIR* dir_ = nullptr;
};

}  // namespace base

#endif
