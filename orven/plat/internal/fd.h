// One owned file descriptor.
#ifndef ORVEN_PLAT_INTERNAL_FD_H
#define ORVEN_PLAT_INTERNAL_FD_H

#include <unistd.h>

namespace orven_plat {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    // Copying is deleted so that exactly one object closes a given descriptor.
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes the held descriptor first; reset() with no argument leaves the object empty, which
    // the destructor relies on.
    void reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

}  // namespace orven_plat

#endif
