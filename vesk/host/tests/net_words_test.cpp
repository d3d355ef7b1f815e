// TCP handles and the words nopen and nbind, on 127.0.0.1 only. Listeners
// take port 0 and the test reads back the port the kernel chose, so no test
// guesses a free port. Every exchange fits the kernel's socket buffers or
// has a peer thread, and blocking reads carry a receive time-out, so a
// fault fails a test instead of hanging it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "vesk/host/tests/interrupting_thread.h"
#include "vesk/host/net/socket_handles.h"
#include "vesk/host/net/tcp.h"
#include "vesk/core/vm.h"
#include "vesk/host/tests/host_harness.h"

namespace vesk {
namespace {

using testing::run_vesk;

constexpr const char* kLoopback = "127.0.0.1";

// Reads back the port the kernel gave to a socket bound to port 0. If getsockname fails, the test
// is marked failed, but the field is still converted and returned.
uint16_t local_port(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    return ntohs(a.sin_port);
}

// Ten-second receive and send time-outs make a lost message fail the blocking call instead of
// hanging the test.
void bound_reads(int fd) {
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// A connected pair on loopback: the client from tcp_connect, the server end
// from the listener's accept.
struct Pair {
    // connect completes against the listen backlog before accept is called, so a single thread can
    // build the pair. The time-outs go on the client and the server only once both exist.
    Pair() {
        listener = tcp_listen(kLoopback, 0);
        bound_reads(listener->fileno());
        port = local_port(listener->fileno());
        client = tcp_connect(kLoopback, port);
        server = listener->accept();
        bound_reads(client->fileno());
        bound_reads(server->fileno());
    }
    void send(IOHandle& h, const std::string& s) {
        EXPECT_EQ(h.write(reinterpret_cast<const uint8_t*>(s.data()), s.size()), s.size());
    }
    std::shared_ptr<IOHandle> listener, client, server;
    uint16_t port = 0;
};

// Runs source on a VM whose stack starts with the given handles.
testing::RunResult run_with(const std::vector<std::shared_ptr<IOHandle>>& handles, const std::string& source) {
    testing::RunResult r;
    testing::HostVM vm;
    try {
        vm.load_stdlib("");
        for (const auto& h : handles) vm.push(h);
        vm.eval_source(source, "<eval>");
    } catch (const VeskError& e) {
        r.error = e.message;
    }
    for (const auto& v : vm.stack) r.stack.push_back(repr_value(v));
    return r;
}

// readl drops one CR before an LF, and a last line without an LF comes back unchanged. The second
// pair shows that read on a socket also returns one line at a time as bytes, under the same CR
// rule, then an empty result at the end.
TEST(TcpSockets, LinesEndAtLfAndLoseOneCr) {
    Pair p;
    p.send(*p.client, "ab\r\nc");
    p.client->close();
    EXPECT_EQ(p.server->readl(), "ab");
    EXPECT_EQ(p.server->readl(), "c");
    EXPECT_EQ(p.server->readl(), std::nullopt);

    Pair q;
    q.send(*q.client, "ab\r\nc\r");
    q.client->close();
    EXPECT_EQ(text(q.server->read()), "ab");
    EXPECT_EQ(text(q.server->read()), "c\r");  // the last line keeps its CR
    EXPECT_EQ(text(q.server->read()), "");
}

// Closing the server end releases the descriptor but keeps the bytes already buffered. Lines
// received before the close are still returned, then the end shows as no value and as an empty
// readn, and a second close does nothing.
TEST(TcpSockets, BufferedLinesOutliveClose) {
    Pair p;
    p.send(*p.client, "one\ntwo\nthree");
    EXPECT_EQ(p.server->readl(), "one");
    p.server->close();
    EXPECT_TRUE(p.server->is_closed());
    EXPECT_EQ(p.server->fileno(), -1);
    EXPECT_EQ(p.server->readl(), "two");
    EXPECT_EQ(p.server->readl(), "three");
    EXPECT_EQ(p.server->readl(), std::nullopt);
    EXPECT_EQ(text(p.server->readn(5)), "");
    p.server->close();
}

// readn(0) returns at once without waiting for data. After the peer closes, a larger count returns
// the four bytes available, and then an empty result.
TEST(TcpSockets, ReadnStopsAtTheEnd) {
    Pair p;
    p.send(*p.client, "wxyz");
    EXPECT_EQ(text(p.server->readn(0)), "");
    p.client->close();
    EXPECT_EQ(text(p.server->readn(10)), "wxyz");
    EXPECT_EQ(text(p.server->readn(10)), "");
}

// readl and readn consume from one buffer: after the line, readn takes the next four bytes, and
// readl returns the rest once the peer has closed.
TEST(TcpSockets, ReadnAndReadlShareTheBuffer) {
    Pair p;
    p.send(*p.client, "head\nbody-bytes");
    EXPECT_EQ(p.server->readl(), "head");
    EXPECT_EQ(text(p.server->readn(4)), "body");
    p.client->close();
    EXPECT_EQ(p.server->readl(), "-bytes");
}

// A 4096-byte send buffer makes the 100000-byte write block part way, so a reader thread drains
// the data meanwhile. Asking for one byte more than was sent makes readn return only once the
// client closes, which shows that write keeps going until every byte is out.
TEST(TcpSockets, LargeWriteArrivesWhole) {
    Pair p;
    const int small = 4096;
    setsockopt(p.client->fileno(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::vector<uint8_t> data(100000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> got;
    std::thread reader([&] { got = p.server->readn(data.size() + 1); });
    EXPECT_EQ(p.client->write(data.data(), data.size()), data.size());
    p.client->close();
    reader.join();
    EXPECT_EQ(got, data);
}

// The peer writes only after 20 signals have hit this thread, so readl is interrupted again and
// again while it blocks and must keep waiting rather than give up. The interrupter is destroyed
// before the check, which restores the old signal action.
TEST(TcpSockets, SignalsDoNotBreakBlockingReads) {
    Pair p;
    std::optional<std::string> line;
    {
        testing::InterruptingThread interrupts(20, [&] { p.send(*p.client, "late\n"); });
        line = p.server->readl();
    }
    EXPECT_EQ(line, "late");
}

// Listeners refuse reads, line reads and writes, and client sockets refuse accept. After close, a
// client reports fileno -1, and a closed listener refuses accept.
TEST(TcpSockets, StreamOperationsThatDoNotApply) {
    Pair p;
    const uint8_t byte = 'x';
    const auto message = [](auto&& op) -> std::string {
        try {
            op();
        } catch (const VeskError& e) {
            return e.message;
        }
        return "";
    };
    EXPECT_EQ(message([&] { p.listener->read(); }),
              "cannot read bytes directly from server socket (use accept/read)");
    EXPECT_EQ(message([&] { p.listener->readl(); }), "cannot read lines directly from server socket");
    EXPECT_EQ(message([&] { p.listener->readn(1); }), "cannot read bytes directly from server socket");
    EXPECT_EQ(message([&] { p.listener->write(&byte, 1); }), "cannot write directly to server socket");
    EXPECT_EQ(message([&] { p.client->accept(); }), "client socket is not a server listener");
    EXPECT_TRUE(p.listener->is_server());
    EXPECT_FALSE(p.client->is_server());
    p.client->close();
    p.client->close();
    EXPECT_EQ(p.client->fileno(), -1);
    EXPECT_EQ(message([&] { p.client->write(&byte, 1); }), "write on closed socket");
    p.listener->close();
    EXPECT_TRUE(p.listener->is_closed());
    EXPECT_EQ(message([&] { p.listener->accept(); }), "accept on closed server socket");
}

// port_arg takes integers or strings. A string may carry surrounding spaces, a hex prefix or a
// fraction, and the fraction is dropped, so "80.9" gives 80. A double value, nil or trailing junk
// is invalid. The range is checked after parsing, so "-1" is out of range rather than invalid, and
// "1e30" overflows the integer conversion.
TEST(TcpSockets, PortArguments) {
    struct Case {
        Value port;
        int expected;  // -1: error
        std::string error;
    };
    const std::vector<Case> cases = {
        {Value(int64_t{8080}), 8080, ""},
        {Value(std::string("8080")), 8080, ""},
        {Value(std::string("  8080 ")), 8080, ""},
        {Value(std::string("0x1f90")), 8080, ""},
        {Value(std::string("80.9")), 80, ""},
        {Value(int64_t{0}), 0, ""},
        {Value(int64_t{65535}), 65535, ""},
        {Value(std::string("8080a")), -1, "invalid port"},
        {Value(std::string("")), -1, "invalid port"},
        {Value(80.0), -1, "invalid port"},
        {Value(Nil{}), -1, "invalid port"},
        {Value(int64_t{65536}), -1, "port out of range"},
        {Value(int64_t{-1}), -1, "port out of range"},
        {Value(std::string("-1")), -1, "port out of range"},
        {Value(std::string("1e30")), -1, "numeric overflow converting to integer in port"},
    };
    for (const auto& c : cases) {
        std::string error;
        int got = -1;
        try {
            got = port_arg(c.port);
        } catch (const VeskError& e) {
            error = e.message;
        }
        EXPECT_EQ(got, c.expected) << repr_value(c.port);
        EXPECT_EQ(error, c.error) << repr_value(c.port);
    }
}

// The listener is made in C++ so its port is known, and read on it accepts the connection. Each
// write pushes its byte count (5 for ping with LF, 6 for pong with CR LF), and each readl pushes a
// line and a flag. After the client closes, the server sees "ab", then "c", then the end, and the
// last write on the closed client stops the run.
TEST(NetWords, EchoBetweenListenerAndClient) {
    auto listener = tcp_listen(kLoopback, 0);
    bound_reads(listener->fileno());
    const std::string port = std::to_string(local_port(listener->fileno()));
    const auto r = run_with({listener},
                            "\"lst\" swap defv "
                            "\"cli\" \"127.0.0.1\" \"" + port + "\" nopen defv "
                            "\"srv\" lst read defv "
                            "cli \"ping\\n\" write srv readl "
                            "srv \"pong\\r\\n\" write cli readl "
                            "cli \"ab\\r\\nc\" write drop cli close "
                            "srv readl srv readl srv readl "
                            "cli close cli fdnum "
                            "cli \"x\" write");
    EXPECT_EQ(r.error, "write on closed socket");
    EXPECT_EQ(r.joined(), "5 \"ping\" 1 6 \"pong\" 1 \"ab\" 1 \"c\" 1 \"\" 0 -1");
}

// On a connection, read gives one line's bytes without the CR LF, readn(0) is empty, readn(10)
// takes the four bytes that remain, and read at the end is empty. read on the closed listener
// tries to accept and fails.
TEST(NetWords, ReadAndReadnOnAConnection) {
    auto listener = tcp_listen(kLoopback, 0);
    bound_reads(listener->fileno());
    const std::string port = std::to_string(local_port(listener->fileno()));
    const auto r = run_with({listener},
                            "\"lst\" swap defv "
                            "\"cli\" \"127.0.0.1\" " + port + " nopen defv "
                            "\"srv\" lst read defv "
                            "cli \"ab\\r\\nwxyz\" write drop cli close "
                            "srv read srv 0 readn srv 10 readn srv read "
                            "lst close lst read");
    EXPECT_EQ(r.error, "accept on closed server socket");
    EXPECT_EQ(r.joined(), "[ 97 98 ] [] [ 119 120 121 122 ] []");
}

TEST(NetWords, ConnectAndBindFailures) {
    // Bound but not listening: connecting to it is refused.
    const int idle = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(idle, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const std::string refused = std::to_string(local_port(idle));

    // The live listener holds its port, so a second bind to it fails.
    auto listener = tcp_listen(kLoopback, 0);
    const std::string busy = std::to_string(local_port(listener->fileno()));

    // A bad port is reported before the host is popped.
    const std::string host_left = "\"127.0.0.1\"";
    // Connect and bind failures carry a numeric code in the message. The host with an embedded NUL
    // cannot be resolved, and the message keeps the full name, NUL included.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"\"127.0.0.1\" " + refused + " nopen", "cannot connect to 127.0.0.1:" + refused + " (err 111)", ""},
        {"\"127.0.0.1\" " + busy + " nbind", "cannot bind TCP 127.0.0.1:" + busy + " (err 98)", ""},
        {"\"127.0.0.1\" 65536 nopen", "port out of range", host_left},
        {"\"127.0.0.1\" -1 nbind", "port out of range", host_left},
        {"\"127.0.0.1\" \"80x\" nopen", "invalid port", host_left},
        {"\"127.0.0.1\" 80.0 nbind", "invalid port", host_left},
        {"5 80 nopen", "expected nopen, got type 0", ""},
        {"5 80 nbind", "expected nbind, got type 0", ""},
        {"\"127.0.0.1\\x00.example\" 80 nopen",
         "failed to resolve host '127.0.0.1" + std::string(1, '\0') + ".example': " + gai_strerror(EAI_NONAME), ""},
        {"80 nopen", "stack underflow", ""},
    };
    for (const auto& [source, error, stack] : cases) {
        const auto r = run_vesk(source);
        EXPECT_EQ(r.error, error) << source;
        EXPECT_EQ(r.joined(), stack) << source;
    }
    // The bound socket stays open until every case has run, so its port keeps refusing connections
    // throughout.
    close(idle);
}

// nbind on port 0 gives a listening handle with a real descriptor. 0< pushes 0 for a non-negative
// fdnum, and close consumes the handle beneath it.
TEST(NetWords, NbindGivesAListener) {
    const auto r = run_vesk("\"127.0.0.1\" 0 nbind dup fdnum 0< swap close");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.joined(), "0");
}

}  // namespace
}  // namespace vesk
