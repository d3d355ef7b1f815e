/*
 * Talks to the daemon over its Unix stream socket, one request per connection. Each exchange
 * connects with send and receive time-outs, checks that the peer runs as this user, sends one
 * newline-terminated line, half-closes, and reads until the daemon closes. The status, running and
 * gone checks build on that exchange. stop_daemon sends Quit and falls back to SIGTERM on the pid
 * that status reported. ensure_daemon_running locates a veylad binary, starts it detached and
 * pings until the reply contains PONG.
 */
#include "veyla/daemon/control_client.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "base/exe_dir.h"
#include "base/process.h"
#include "base/unique_fd.h"
#include "veyla/daemon/process_util.h"
#include "veyla/daemon/system_root.h"
#include "veyla/lib/i18n.h"
#include "veyla/lib/paths.h"
#include "veyla/lib/text.h"

namespace veyla {
namespace {

// A socket connected to the daemon with both time-outs set, or an invalid
// one with errno telling why. A path of 108 bytes or more fails with
// ENAMETOOLONG.
base::UniqueFd connect_to_daemon(const std::string& path, int timeout_ms) {
    const std::string target = path.empty() ? socket_path() : path;
    struct sockaddr_un addr;
    // sun_path needs room for the terminating NUL, hence the -1.
    if (target.size() > sizeof addr.sun_path - 1) {
        errno = ENAMETOOLONG;
        return base::UniqueFd();
    }
    base::UniqueFd sock(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!sock.valid()) return sock;
    struct timeval tv;
    // A time-out of 2500 ms becomes tv_sec 2 and tv_usec 500000.
    tv.tv_sec = timeout_ms / 1000;
    tv.tv_usec = (timeout_ms % 1000) * 1000;
    setsockopt(sock.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(sock.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, target.c_str(), target.size() + 1);
    if (connect(sock.get(), reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = errno;
        // errno is saved across the close so callers such as daemon_gone still see the connect
        // error.
        sock.reset();
        errno = err;
    }
    return sock;
}

bool peer_is_own_user(int fd) {
    struct ucred cred;
    socklen_t len = sizeof cred;
    // A socket at the path whose peer runs as another user is treated as a failure.
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

}  // namespace

bool send_command(const std::string& request, std::string* reply, int timeout_ms, const std::string& path) {
    if (reply) reply->clear();
    const base::UniqueFd sock = connect_to_daemon(path, timeout_ms);
    if (!sock.valid()) return false;

    if (!peer_is_own_user(sock.get())) return false;

    std::string message = request;
    // Adds a newline only when the request lacks one at its end.
    if (message.empty() || message.back() != '\n') message.push_back('\n');
    size_t sent = 0;
    while (sent < message.size()) {
        // MSG_NOSIGNAL makes a daemon that closed early fail the send with EPIPE instead of
        // raising SIGPIPE.
        ssize_t n = send(sock.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    // Half-closing marks the request as complete; the read side stays open for the reply.
    shutdown(sock.get(), SHUT_WR);
    std::string received;
    char buf[1024];
    for (;;) {
        ssize_t n = recv(sock.get(), buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        // End of stream or any error, including the receive time-out, ends the read. Whatever
        // arrived counts as the reply, and the call still succeeds.
        if (n <= 0) break;
        received.append(buf, static_cast<size_t>(n));
    }
    if (reply) *reply = std::move(received);
    return true;
}

bool send_request(Command command, std::string_view argument, std::string* reply, const std::string& path) {
    return send_command(request_line(command, argument), reply, command_info(command).client_timeout_ms, path);
}

bool query_status(StatusInfo& info, const std::string& path) {
    info = StatusInfo{};
    std::string reply;
    if (!send_request(Command::Status, {}, &reply, path)) return false;
    info.answered = true;
    read_status_reply(reply, info);
    return true;
}

bool daemon_gone(const std::string& path) {
    const base::UniqueFd sock = connect_to_daemon(path, 100);
    // A refused or missing socket means gone; a time-out or an interruption means something may
    // still be there.
    if (!sock.valid()) return errno != EAGAIN && errno != ETIMEDOUT && errno != EINTR;
    return !peer_is_own_user(sock.get());
}

bool daemon_running(int* pid, const std::string& path) {
    StatusInfo info;
    if (!query_status(info, path)) return false;
    if (pid) *pid = info.pid;
    return true;
}

bool stop_daemon(int wait_ms, const std::string& path) {
    int pid = -1;
    // The pid is taken before Quit so SIGTERM has a target if the daemon lingers.
    daemon_running(&pid, path);
    send_request(Command::Quit, {}, nullptr, path);
    // Timed by the clock: a daemon that does not accept makes every look
    // take its own time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (wait_ms > 0 && std::chrono::steady_clock::now() < deadline) {
        if (daemon_gone(path)) return true;
        sleep_ms(25);
    }
    // With no pid known, one last check decides.
    if (pid <= 0) return daemon_gone(path);
    kill(pid, SIGTERM);
    for (int i = 0; i < 20; ++i) {
        // Signal 0 only probes whether the process exists, and ESRCH means it is gone; 20 tries of
        // 25 ms allow about 500 ms.
        if (kill(pid, 0) != 0 && errno == ESRCH) return true;
        sleep_ms(25);
    }
    return daemon_gone(path);
}

std::string find_daemon_binary() {
    const std::string exe = base::exe_dir();
    // Looks next to this executable first, then the system bin directory, then build/, then PATH.
    if (!exe.empty() && is_executable_file(exe + "/veylad")) return exe + "/veylad";
    const std::string system = system_path("/usr/bin") + "/veylad";
    if (is_executable_file(system)) return system;
    if (is_executable_file("build/veylad")) return "build/veylad";
    std::string found;
    if (find_in_path("veylad", found)) return found;
    return "";
}

bool ensure_daemon_running(std::string* error, const std::string& path) {
    if (daemon_running(nullptr, path)) return true;
    const std::string bin = find_daemon_binary();
    if (bin.empty()) {
        if (error) *error = tr("Cannot locate veylad binary");
        return false;
    }
    if (!base::spawn_detached({bin, "--foreground"})) {
        if (error) *error = tr("fork() failed starting veylad");
        return false;
    }
    // Allows 40 pings, each followed by 25 ms, on top of each request's own time-out.
    for (int i = 0; i < 40; ++i) {
        std::string reply;
        if (send_request(Command::Ping, {}, &reply, path) && reply.find("PONG") != std::string::npos) return true;
        sleep_ms(25);
    }
    if (error) *error = tr("veylad did not respond after startup");
    return false;
}

}  // namespace veyla
