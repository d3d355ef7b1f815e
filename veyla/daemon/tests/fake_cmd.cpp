// Stand-in for the external commands the daemon runs (audio players,
// dunstify, veyla). It appends its whole argument vector to
// $VEYLA_FAKE_DIR/<name>.log (fields separated by 0x1F, each run ended by
// 0x1E and a line feed, so arguments may hold line feeds)
// and then behaves as $VEYLA_FAKE_DIR/<name>.mode asks:
//   players:  "sleep" (default), "quick" (exit 0), "fail" (exit 1),
//             "ignore-term" (sleep, immune to SIGTERM)
//   dunstify: with -p prints the id from dunstify.id (default 42), then
//             waits for dunstify.action (first line: action, second line:
//             exit status, optional third line: milliseconds between closing
//             its output and exiting), prints the action and exits; mode
//             "hang-closed" closes its output after the id and keeps running,
//             mode "endless" prints lines without end; -C and the runs
//             without -p exit 0 at once.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string g_dir;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string first_word(const std::string& text) {
    std::istringstream s(text);
    std::string w;
    s >> w;
    return w;
}

void nap_ms(int ms) {
    struct timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void append_line(const std::string& path, const std::string& line) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t n = write(fd, line.data(), line.size());
    (void)n;
    close(fd);
}

bool has_arg(int argc, char** argv, const char* what) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], what) == 0) return true;
    }
    return false;
}

int run_dunstify(int argc, char** argv, const std::string& mode) {
    if (has_arg(argc, argv, "-C") || !has_arg(argc, argv, "-p")) return 0;
    std::string id = first_word(read_text(g_dir + "/dunstify.id"));
    if (id.empty()) id = "42";
    std::printf("%s\n", id.c_str());
    std::fflush(stdout);
    if (mode == "hang-closed") {
        close(1);
        for (int i = 0; i < 1200; ++i) nap_ms(100);
        return 0;
    }
    if (mode == "endless") {
        const std::string line(4095, 'x');
        for (;;) {
            if (std::printf("%s\n", line.c_str()) < 0) return 1;
        }
    }
    const std::string action_path = g_dir + "/dunstify.action";
    for (int i = 0; i < 6000; ++i) {
        std::string text = read_text(action_path);
        if (!text.empty()) {
            unlink(action_path.c_str());
            std::string action = text.substr(0, text.find('\n'));
            int status = 0;
            int exit_delay_ms = 0;
            size_t nl = text.find('\n');
            if (nl != std::string::npos) {
                status = std::atoi(text.c_str() + nl + 1);
                size_t nl2 = text.find('\n', nl + 1);
                if (nl2 != std::string::npos) exit_delay_ms = std::atoi(text.c_str() + nl2 + 1);
            }
            if (!action.empty()) std::printf("%s\n", action.c_str());
            std::fflush(stdout);
            if (exit_delay_ms > 0) {
                close(1);
                nap_ms(exit_delay_ms);
            }
            return status;
        }
        nap_ms(20);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir = std::getenv("VEYLA_FAKE_DIR");
    if (!dir || argc < 1) return 0;
    g_dir = dir;
    std::string name = argv[0];
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);

    // The mode is in force before the run is logged, so a test that sees
    // the log line knows the fake already ignores SIGTERM when asked to.
    const std::string mode = first_word(read_text(g_dir + "/" + name + ".mode"));
    if (mode == "ignore-term") signal(SIGTERM, SIG_IGN);

    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line.push_back('\x1f');
        line += argv[i];
    }
    line += "\x1e\n";
    append_line(g_dir + "/" + name + ".log", line);
    append_line(g_dir + "/" + name + ".pids", std::to_string(getpid()) + "\n");

    if (name == "dunstify") return run_dunstify(argc, argv, mode);
    if (mode == "quick") return 0;
    if (mode == "fail") return 1;
    if (name == "veyla") return 0;
    for (int i = 0; i < 600; ++i) nap_ms(100);
    return 0;
}
