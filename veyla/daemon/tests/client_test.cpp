#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "veyla/daemon/control_client.h"
#include "veyla/daemon/tests/test_util.h"

namespace veyla {
namespace {

// A one-connection server that records the request and sends a reply.
class OneShotServer {
public:
    OneShotServer(const std::string& path, std::string reply) : reply_(std::move(reply)) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un addr;
        std::memset(&addr, 0, sizeof addr);
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(bind(fd_, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(fd_, 4), 0);
        thread_ = std::thread([this] {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[1024];
            ssize_t n;
            while ((n = recv(c, buf, sizeof buf, 0)) > 0) request_.append(buf, static_cast<size_t>(n));
            ssize_t sent = send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            (void)sent;
            close(c);
        });
    }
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

TEST(StatusReply, ParsesLinesWithEitherLineEnd) {
    const std::string lf =
        "pid=12\nringing=1\nringing_uid=u=1\nringing_summary=S\nringing_time=All Day\n"
        "default_reminder_min=5\narmed_count=3\nsnoozed_count=2\nnext_fire_epoch=99999999999\nnext_summary=N\n"
        "noequals\n=empty key\nunknown=7\npid=13\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& reply : {lf, crlf}) {
        StatusInfo info;
        parse_status_reply(reply, info);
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
    StatusInfo defaults;
    parse_status_reply("", defaults);
    EXPECT_EQ(defaults.pid, -1);
    EXPECT_EQ(defaults.default_reminder_min, 10);
    EXPECT_EQ(defaults.next_fire_epoch, -1);
}

TEST(SendCommand, AddsOneLineFeedAndReadsTheWholeReply) {
    test::TempDir dir;
    const std::string sock = dir / "s.sock";
    {
        OneShotServer server(sock, "line one\nline two\n");
        std::string reply = "old";
        EXPECT_TRUE(send_command("PING", &reply, 2000, sock));
        EXPECT_EQ(reply, "line one\nline two\n");
    }
    {
        OneShotServer server(sock + "2", "");
        std::string reply = "old";
        EXPECT_TRUE(send_command("STATUS\n", &reply, 2000, sock + "2"));
        EXPECT_EQ(reply, "");
    }
    {
        OneShotServer server(sock + "3", "x");
        EXPECT_TRUE(send_command("", nullptr, 2000, sock + "3"));
    }
}

TEST(SendCommand, FailsWithoutAListenerOrWithALongPath) {
    test::TempDir dir;
    std::string reply = "old";
    EXPECT_FALSE(send_command("PING", &reply, 200, dir / "none.sock"));
    EXPECT_EQ(reply, "");
    EXPECT_FALSE(send_command("PING", nullptr, 200, "/" + std::string(107, 'x')));
    EXPECT_FALSE(daemon_running(nullptr, dir / "none.sock"));
    StatusInfo info;
    info.pid = 5;
    EXPECT_FALSE(query_status(info, dir / "none.sock"));
    EXPECT_FALSE(info.answered);
    EXPECT_EQ(info.pid, -1);
}

TEST(EnsureDaemon, AnsweringDaemonNeedsNoExecutable) {
    test::TempDir dir;
    test::ScopedEnv path("PATH", dir.path());
    const std::string sock = dir / "d.sock";
    OneShotServer server(sock, "pid=77\n");
    std::string error = "untouched";
    EXPECT_TRUE(ensure_daemon_running(&error, sock));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(server.request(), "STATUS\n");
}

}  // namespace
}  // namespace veyla
