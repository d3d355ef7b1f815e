/*
 * Tests the control path between client and daemon. It covers the key=value status reply in both
 * directions, request line parsing, and send_command over a Unix socket served by a one-connection
 * thread. It also covers ensure_daemon_running against a daemon that answers, and claim_pid_file,
 * whose cases show 0 for a claimed file, 1 for a failed start and 2 when a live daemon holds the
 * lock. The pid-file cases fork, or hook into the claim, to reproduce races between a stopping
 * daemon and a starting one.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "veyla/daemon/control_client.h"
#include "veyla/daemon/pid_lock.h"
#include "veyla/daemon/tests/test_util.h"

namespace veyla {
namespace {

// A one-connection server that records the request and sends a reply.
class OneShotServer {
public:
    // Binds and listens in the constructor, so the socket exists before the client under test
    // connects. The thread then serves exactly one connection.
    OneShotServer(const std::string& path, std::string reply) : reply_(std::move(reply)) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un addr;
        std::memset(&addr, 0, sizeof addr);
        addr.sun_family = AF_UNIX;
        // Copies at most the size of sun_path minus one byte, and the memset supplies the
        // terminating zero.
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(bind(fd_, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(fd_, 4), 0);
        thread_ = std::thread([this] {
            // Reading stops only at end of stream or an error, so the client must close its
            // writing side before the reply is sent.
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[1024];
            ssize_t n;
            while ((n = recv(c, buf, sizeof buf, 0)) > 0) request_.append(buf, static_cast<size_t>(n));
            // MSG_NOSIGNAL keeps a client that already hung up from raising SIGPIPE in the test
            // process.
            ssize_t sent = send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            (void)sent;
            close(c);
        });
    }
    // Joining waits for the thread, which blocks in accept, so each server must receive one
    // connection before it goes out of scope.
    ~OneShotServer() {
        thread_.join();
        close(fd_);
    }
    const std::string& request() const { return request_; }

private:
    int fd_;
    std::string reply_;
    std::string request_;
    std::thread thread_;
};

// Later duplicates win (pid 13), only the first '=' splits key from value, and lines without '=',
// with an empty key or with an unknown key are ignored. The same holds with CRLF line ends.
TEST(StatusReply, ParsesLinesWithEitherLineEnd) {
    const std::string lf =
        "pid=12\nringing=1\nringing_uid=u=1\nringing_summary=S\nringing_time=All Day\n"
        "default_reminder_min=5\narmed_count=3\nsnoozed_count=2\nnext_fire_epoch=99999999999\nnext_summary=N\n"
        "noequals\n=empty key\nunknown=7\npid=13\n";
    std::string crlf;
    // Turns every LF into CRLF.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& reply : {lf, crlf}) {
        StatusInfo info;
        read_status_reply(reply, info);
        EXPECT_EQ(info.pid, 13);
        EXPECT_TRUE(info.ringing);
        EXPECT_EQ(info.ringing_uid, "u=1");
        EXPECT_EQ(info.ringing_time, "All Day");
        EXPECT_EQ(info.default_reminder_min, 5);
        EXPECT_EQ(info.armed_count, 3);
        EXPECT_EQ(info.snoozed_count, 2);
        EXPECT_EQ(info.next_fire_epoch, 99999999999LL);
        EXPECT_EQ(info.next_summary, "N");
    }
    // An empty reply leaves the defaults: pid -1, reminder 10 and no next fire time.
    StatusInfo defaults;
    read_status_reply("", defaults);
    EXPECT_EQ(defaults.pid, -1);
    EXPECT_EQ(defaults.default_reminder_min, 10);
    EXPECT_EQ(defaults.next_fire_epoch, -1);
}

// The writer emits ten lines starting with pid. The run \r\n\t in the summary comes back as a
// single space, so a value cannot break the line format.
TEST(StatusReply, WhatTheDaemonWritesTheClientReads) {
    StatusInfo sent;
    sent.pid = 4242;
    sent.ringing = true;
    sent.ringing_uid = "u=1@host";
    sent.ringing_summary = "Team\r\n\tmeeting = soon";
    sent.ringing_time = "All Day";
    sent.next_fire_epoch = 99999999999LL;
    sent.next_summary = "Next";
    sent.armed_count = 32;
    sent.snoozed_count = 3;
    sent.default_reminder_min = 25;
    const std::string reply = write_status_reply(sent);
    EXPECT_EQ(std::count(reply.begin(), reply.end(), '\n'), 10);
    EXPECT_EQ(reply.substr(0, 9), "pid=4242\n");
    StatusInfo got;
    read_status_reply(reply, got);
    EXPECT_EQ(got.pid, sent.pid);
    EXPECT_EQ(got.ringing, sent.ringing);
    EXPECT_EQ(got.ringing_uid, sent.ringing_uid);
    EXPECT_EQ(got.ringing_summary, "Team meeting = soon");
    EXPECT_EQ(got.ringing_time, sent.ringing_time);
    EXPECT_EQ(got.next_fire_epoch, sent.next_fire_epoch);
    EXPECT_EQ(got.next_summary, sent.next_summary);
    EXPECT_EQ(got.armed_count, sent.armed_count);
    EXPECT_EQ(got.snoozed_count, sent.snoozed_count);
    EXPECT_EQ(got.default_reminder_min, sent.default_reminder_min);
    // A default StatusInfo writes -1 and an empty summary rather than leaving those keys out.
    EXPECT_TRUE(write_status_reply(StatusInfo{}).find("next_fire_epoch=-1\nnext_summary=\n") != std::string::npos);
}

// Every command's request line parses back to that command with zero minutes. The table shows that
// parsing ignores case and surrounding whitespace, needs the exact word and rejects a second line.
// A missing, negative or non-numeric snooze argument becomes 0.
TEST(Requests, EveryClientLineReadsAsItsCommand) {
    for (const CommandInfo& info : kCommands) {
        const Request r = parse_request(request_line(info.command) + "\n");
        EXPECT_EQ(r.command, info.command) << info.name;
        EXPECT_EQ(r.minutes, 0) << info.name;
    }
    const struct {
        const char* received;
        Command command;
        int minutes;
    } cases[] = {
        {"\tPiNg \r\n", Command::Ping, 0},
        {"PINGS", Command::Unknown, 0},
        {"PING\nSTATUS\n", Command::Unknown, 0},
        {"", Command::Unknown, 0},
        {"snooze 15", Command::Snooze, 15},
        {"SNOOZE  5", Command::Snooze, 5},
        {"SNOOZE 0", Command::Snooze, 0},
        {"SNOOZE -5", Command::Snooze, 0},
        {"SNOOZE abc", Command::Snooze, 0},
        {"SNOOZE ", Command::Snooze, 0},
        {"SNOOZEX", Command::Unknown, 0},
        {"test_alarm", Command::TestAlarm, 0},
    };
    for (const auto& c : cases) {
        const Request r = parse_request(c.received);
        EXPECT_EQ(r.command, c.command) << c.received;
        EXPECT_EQ(r.minutes, c.minutes) << c.received;
    }
    EXPECT_EQ(request_line(Command::Snooze, "15"), "SNOOZE 15");
    // An empty argument gives no trailing space.
    EXPECT_EQ(request_line(Command::Snooze, ""), "SNOOZE");
    EXPECT_STREQ(command_info(Command::Unknown).reply, "ERR UNKNOWN_CMD\n");
}

// Each block uses its own socket path, since the socket file left by the previous server would
// make bind fail.
TEST(SendCommand, AddsOneLineFeedAndReadsTheWholeReply) {
    testing_support::TempDir dir;
    const std::string sock = dir.file("s.sock");
    {
        OneShotServer server(sock, "line one\nline two\n");
        std::string reply = "old";
        // The reply is read to the end of the stream, both lines, and replaces the old content.
        EXPECT_TRUE(send_command("PING", &reply, 2000, sock));
        EXPECT_EQ(reply, "line one\nline two\n");
    }
    {
        OneShotServer server(sock + "2", "");
        std::string reply = "old";
        // A command that already ends in LF is accepted, and an empty reply still counts as
        // success.
        EXPECT_TRUE(send_command("STATUS\n", &reply, 2000, sock + "2"));
        EXPECT_EQ(reply, "");
    }
    {
        OneShotServer server(sock + "3", "x");
        // A null reply pointer is allowed, and the reply is then discarded.
        EXPECT_TRUE(send_command("", nullptr, 2000, sock + "3"));
    }
}

TEST(SendCommand, FailsWithoutAListenerOrWithALongPath) {
    testing_support::TempDir dir;
    std::string reply = "old";
    // With no listener the call fails and clears the reply.
    EXPECT_FALSE(send_command("PING", &reply, 200, dir.file("none.sock")));
    EXPECT_EQ(reply, "");
    // A 108-byte path does not fit in sun_path, so the call fails.
    EXPECT_FALSE(send_command("PING", nullptr, 200, "/" + std::string(107, 'x')));
    EXPECT_FALSE(daemon_running(nullptr, dir.file("none.sock")));
    StatusInfo info;
    info.pid = 5;
    // A failed query resets pid to -1 and leaves answered false.
    EXPECT_FALSE(query_status(info, dir.file("none.sock")));
    EXPECT_FALSE(info.answered);
    EXPECT_EQ(info.pid, -1);
}

// PATH points at an empty directory, so no daemon executable could be found. Success with the
// error untouched shows that the answering daemon was used and nothing was started. The probe it
// sends is a STATUS line.
TEST(EnsureDaemon, AnsweringDaemonNeedsNoExecutable) {
    testing_support::TempDir dir;
    testing_support::ScopedEnv path("PATH", dir.path());
    const std::string sock = dir.file("d.sock");
    OneShotServer server(sock, "pid=77\n");
    std::string error = "untouched";
    EXPECT_TRUE(ensure_daemon_running(&error, sock));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(server.request(), "STATUS\n");
}

// A start that opened veylad.pid just before the running daemon removed it
// and let go of the lock must not run on the removed file.
TEST(PidFile, ALockOnARemovedFileIsNotTheDaemonsLock) {
    struct Case {
        const char* name;
        bool next_daemon_started;
        int want;
    };
    for (const Case& c : {Case{"a third daemon took the new file", true, 2},
                          Case{"nobody took it", false, 0}}) {
        testing_support::TempDir dir;
        const std::string path = dir.file("veylad.pid");
        base::UniqueFd first;
        ASSERT_EQ(claim_pid_file(path, first), 0);
        base::UniqueFd third;
        bool stopped = false;
        // Passed as the hook that claim_pid_file runs between opening and locking, and the flag
        // makes it act only once. It removes the file, drops the first daemon's lock and, in one
        // case, lets a third claim create a fresh file.
        const auto first_stops_between_open_and_lock = [&] {
            if (stopped) return;
            stopped = true;
            unlink(path.c_str());
            first.reset();
            if (c.next_daemon_started) {
                ASSERT_EQ(claim_pid_file(path, third), 0);
            }
        };
        base::UniqueFd second;
        EXPECT_EQ(claim_pid_file(path, second, nullptr, first_stops_between_open_and_lock), c.want) << c.name;
        // Having won, the second claim must hold the file now at the path, checked by inode, and
        // any later claim must be refused with 2.
        if (c.want == 0) {
            struct stat held {};
            struct stat named {};
            ASSERT_EQ(fstat(second.get(), &held), 0);
            ASSERT_EQ(stat(path.c_str(), &named), 0);
            EXPECT_EQ(held.st_ino, named.st_ino) << c.name;
            EXPECT_EQ(claim_pid_file(path, third), 2) << c.name;
        }
    }
}

// A daemon killed while a child of its was between fork and exec leaves its
// lock with that child for a moment; a live daemon's lock refuses at once.
TEST(PidFile, ALockLeftWithTheChildOfADeadDaemonIsWaitedFor) {
    for (const bool owner_alive : {false, true}) {
        testing_support::TempDir dir;
        const std::string path = dir.file("veylad.pid");
        // No process has a pid above the kernel's limit.
        test::write_text(path, owner_alive ? std::to_string(getpid()) + "\n" : "2147483647\n");
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // flock locks the open file description, which the forked child shares, so the lock
        // outlives close(fd) in the parent.
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            usleep(300000);
            _exit(0);
        }
        close(fd);  // the child alone holds the lock now
        base::UniqueFd locked;
        // With a dead owner pid the claim waits out the child's 300 ms and wins; with this live
        // process as owner it refuses at once.
        EXPECT_EQ(claim_pid_file(path, locked), owner_alive ? 2 : 0) << owner_alive;
        int status = 0;
        // Reaps the child in both rounds.
        waitpid(child, &status, 0);
    }
}

// A FIFO at the pid path makes the claim fail with 1 and leaves the descriptor empty.
TEST(PidFile, AFifoInItsPlaceFailsTheStart) {
    testing_support::TempDir dir;
    const std::string path = dir.file("veylad.pid");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    base::UniqueFd fd;
    EXPECT_EQ(claim_pid_file(path, fd), 1);
    EXPECT_FALSE(fd.valid());
}

}  // namespace
}  // namespace veyla
