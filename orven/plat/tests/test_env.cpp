/*
 * Implements the PlatTest fixture. SetUp creates a mkdtemp tree, saves and then overrides the
 * HOME, XDG, PATH and locale variables, and points the library's sys root and deadline scale at
 * test values. TearDown restores all of these and deletes the tree. fake() writes a /bin/sh script
 * into bin() that appends "name args" to calls.log and answers from its Reply list; calls() reads
 * that log back. run_unprivileged forks and, under root, drops the child to another uid.
 */
#include "orven/plat/tests/test_env.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "orven/plat/internal/proc.h"
#include "orven/plat/internal/sysroot.h"

namespace fs = std::filesystem;

namespace plat_test {

namespace {

// One shell word in single quotes.
std::string sq(const std::string& s) {
    // Each ' becomes '\'' (close the quote, an escaped quote, reopen), so it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// The fake tools answer within the tools' own time-outs (500-1500 ms) only
// on an idle machine; a loaded CI machine gets twenty times as long.
constexpr int kDeadlineScale = 20;

// Every variable here is saved in SetUp and restored in TearDown.
constexpr const char* kManagedVars[] = {"HOME",        "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                        "XDG_RUNTIME_DIR", "PATH",        "LANGUAGE",      "ORVEN_LANG",
                                        "ORVEN_LANG_MANAGED", "LANG",     "LC_ALL",        "LC_MESSAGES"};

}  // namespace

void write_text(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened yields an empty string, which the polling helpers read as "not
    // there yet".
    ss << in.rdbuf();
    return ss.str();
}

std::string recorded(const std::string& name) { return std::string(ORVEN_PLAT_TEST_DATA) + "/recorded/" + name; }

Reply reply_file(std::string args, std::string file, int exit) { return Reply{std::move(args), std::move(file), "", exit}; }

Reply reply_text(std::string args, std::string text, int exit) { return Reply{std::move(args), "", std::move(text), exit}; }

void PlatTest::SetUp() {
    char tmpl[] = "/tmp/orven-plat-test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "bin", "sys-root"})
        fs::create_directories(dir_ + "/" + sub);
    for (const char* name : kManagedVars) {
        const char* v = getenv(name);
        // Stored as a pair of (was set, value), so a variable that was unset is unset again rather
        // than set to empty.
        saved_env_.push_back({name, {v != nullptr, v ? v : ""}});
    }
    setenv("HOME", home().c_str(), 1);
    setenv("XDG_CONFIG_HOME", config().c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime().c_str(), 1);
    setenv("PATH", bin().c_str(), 1);
    for (const char* name : {"LANGUAGE", "ORVEN_LANG", "ORVEN_LANG_MANAGED", "LANG", "LC_ALL", "LC_MESSAGES"})
        unsetenv(name);
    orven_plat::set_sys_root_for_tests((dir_ + "/sys-root").c_str());
    orven_plat::set_deadline_scale_for_tests(kDeadlineScale);
}

void PlatTest::TearDown() {
    orven_plat::set_sys_root_for_tests(nullptr);
    orven_plat::set_deadline_scale_for_tests(1);
    for (const auto& [name, value] : saved_env_) {
        if (value.first)
            setenv(name.c_str(), value.second.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::error_code ec;
    // Adds owner permissions first, so directories a test made read-only can still be removed.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
}

void PlatTest::set_env(const char* name, const char* value) {
    bool known = false;
    // Only the first value seen is saved, so repeated calls still restore the value from before
    // the test.
    for (const auto& entry : saved_env_) known |= entry.first == name;
    if (!known) {
        const char* v = getenv(name);
        saved_env_.push_back({name, {v != nullptr, v ? v : ""}});
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

void PlatTest::fake(const std::string& name, const std::vector<Reply>& replies, int default_exit) {
    // Only the shell's own builtins and absolute paths: PATH holds the fakes.
    std::string script = "#!/bin/sh\n";
    // Logs the tool name, then each argument after a space, as one line, for example "ps -u 1000
    // -o pid=,comm=".
    script += "{ printf '%s' " + sq(name) + "; for a in \"$@\"; do printf ' %s' \"$a\"; done; printf '\\n'; } >> " +
              sq(dir_ + "/calls.log") + "\n";
    // "$*" joins the arguments with spaces. Each pattern is single-quoted, so glob characters in
    // Reply::args match literally.
    script += "case \"$*\" in\n";
    for (const Reply& r : replies) {
        script += sq(r.args) + ")";
        // Uses an absolute /bin/cat because PATH may hold only the fakes.
        if (!r.recorded_file.empty()) script += " /bin/cat " + sq(recorded(r.recorded_file)) + ";";
        if (!r.text.empty()) script += " printf '%s' " + sq(r.text) + ";";
        script += " exit " + std::to_string(r.exit) + ";;\n";
    }
    script += "*) exit " + std::to_string(default_exit) + ";;\nesac\n";
    std::string path = bin() + "/" + name;
    write_text(path, script);
    chmod(path.c_str(), 0755);
}

std::vector<std::string> PlatTest::calls() const {
    std::vector<std::string> lines;
    std::istringstream in(read_text(dir_ + "/calls.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void PlatTest::clear_calls() { unlink((dir_ + "/calls.log").c_str()); }

void PlatTest::allow_system_tools() { setenv("PATH", (bin() + ":/usr/bin:/bin").c_str(), 1); }

int PlatTest::run_unprivileged(const std::function<int()>& fn, unsigned uid) {
    // Under root, the unprivileged child must traverse and write the tree. So every directory is
    // opened, and calls.log is created if missing and made writable for all, so fakes run by the
    // child can append to it.
    if (geteuid() == 0) {
        std::error_code ec;
        // Directories only: a file's own mode (a read-only sysfs file) stays.
        for (const auto& entry : fs::recursive_directory_iterator(dir_, ec))
            if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add, ec);
        fs::permissions(dir_, fs::perms::all, fs::perm_options::add, ec);
        write_text(dir_ + "/calls.log", read_text(dir_ + "/calls.log"));
        chmod((dir_ + "/calls.log").c_str(), 0666);
    }
    pid_t pid = fork();
    if (pid == 0) {
        // Supplementary groups and the gid are dropped before the uid, because a process without
        // root can no longer change its groups. Any failure exits with 200.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
                               setresuid(uid, uid, uid) != 0))
            _exit(200);
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that did not exit normally is reported as 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

}  // namespace plat_test
