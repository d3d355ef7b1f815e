/*
 * Tests reserve_standard_fds in forked children. Each child closes some of 0, 1 and 2, calls it,
 * opens a data file, and sends back through a pipe whether the file got a number above 2 and
 * whether each closed stream still fails with EBADF. The parent reads the report and reaps the
 * child.
 */
#include "base/std_fds.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/io.h"
#include "base/process.h"
#include "testing/fixtures.h"

namespace {

using testing_support::TempDir;

// What a child started with `closed` shut sees after the call: whether a
// newly opened file is kept apart from the standard numbers, and how each
// closed stream answers its own use.
std::string child_view(const std::vector<int>& closed, const std::string& file) {
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        close(report[0]);
        for (int fd : closed) close(fd);
        base::reserve_standard_fds();
        // Any number above 2 shows the file did not take a standard descriptor's place.
        const int opened = open(file.c_str(), O_RDWR | O_CREAT, 0600);
        std::string seen = opened > 2 ? "file apart" : "file on fd " + std::to_string(opened);
        char byte = 'x';
        for (int fd : closed) {
            // 0 is read and 1 and 2 are written, the use each normally gets, so EBADF shows the
            // reserved descriptor was opened for the other direction.
            const ssize_t n = fd == 0 ? read(fd, &byte, 1) : write(fd, &byte, 1);
            seen += ", " + std::to_string(fd) + (n < 0 && errno == EBADF ? " refused" : " usable");
        }
        base::write_all(report[1], seen);
        _exit(0);
    }
    close(report[1]);
    std::string seen;
    // Read until the child closes its end at exit, bounded to 4096 bytes.
    base::read_all(report[0], seen, 4096);
    close(report[0]);
    base::wait_child(child);
    return seen;
}

TEST(ReserveStandardFds, ClosedStreamsStayUnusableAndNoFileTakesTheirNumber) {
    TempDir dir;
    const struct {
        std::vector<int> closed;
        const char* seen;
    } cases[] = {
        {{0}, "file apart, 0 refused"},
        {{1}, "file apart, 1 refused"},
        {{2}, "file apart, 2 refused"},
        {{0, 1, 2}, "file apart, 0 refused, 1 refused, 2 refused"},
        {{}, "file apart"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(child_view(c.closed, dir.file("data")), c.seen) << c.closed.size() << " closed";
    }
}

}  // namespace
