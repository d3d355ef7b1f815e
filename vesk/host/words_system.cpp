// The words that reach the host outside of handles: files and directories on
// disk (with the bundled archive as a read-only fallback for listd and
// fstat), the working directory, clocks, sleeping, random integers, the
// environment, the script arguments, ending the process and shell commands.
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "vesk/core/error.h"
#include "vesk/host/system/file_status.h"
#include "vesk/host/system/random_draw.h"
#include "vesk/host/system/shell.h"
#include "vesk/core/value.h"
#include "vesk/core/vm.h"
#include "vesk/host/host.h"
#include "vesk/host/host_words.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

// Copies each element of any sized range into a string Value, keeping the range's own order, and
// wraps them as a QForm; a std::set argument therefore comes out sorted.
QForm strings_qform(const auto& texts) {
    ValueVector items;
    items.reserve(texts.size());
    for (const auto& t : texts) items.emplace_back(std::string(t));
    return QForm::from_vector(std::move(items));
}

// Converts a clock's time since its epoch to seconds as a double with nanosecond resolution:
// 1'500'000'000 ns becomes 1.5. With steady_clock the epoch is unspecified, so only differences
// between readings mean anything.
template <class Clock>
double seconds_since_epoch() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
    return static_cast<double>(ns.count()) / 1e9;
}

// Removes a file, a symbolic link itself, or an empty directory.
bool remove_path(const std::string& path) {
    // A path that is_host_path rejects counts as not removed, and the disk is never touched.
    if (!is_host_path(path)) return false;
    std::error_code ec;
    // fs::remove with an error_code returns false both when nothing is at the path and on failure.
    // A non-empty directory fails, so deld only removes empty ones.
    return fs::remove(fs::path(path), ec) && !ec;
}

bool is_disk_dir(const std::string& path) {
    if (!is_host_path(path)) return false;
    std::error_code ec;
    // fs::status follows symbolic links, so a link to a directory counts as one; any status error
    // counts as not a directory.
    return fs::is_directory(fs::status(fs::path(path), ec)) && !ec;
}

QForm list_disk_dir(const std::string& path) {
    const auto fail = [&] { return VeskError("cannot read directory '" + path + "'"); };
    std::error_code ec;
    fs::directory_iterator it(fs::path(path), ec);
    // Failing to open and failing partway through raise the same message.
    if (ec) throw fail();
    // Byte order, so "B" sorts before "a" whatever the locale says.
    std::set<std::string> names;
    // increment with an error_code is used instead of ++ so that a read error sets ec rather than
    // throwing filesystem_error.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) throw fail();
        names.insert(it->path().filename().string());
    }
    // Catches an error from the last increment, which ends the loop before the check at its top
    // runs.
    if (ec) throw fail();
    return strings_qform(names);
}

}  // namespace

void w_listd(VM& vm) {
    Value v = vm.pop();
    const std::string& path = expect_string(v, "listd");
    // The disk wins over the archive: a directory present in both lists only the disk entries.
    if (is_disk_dir(path)) {
        vm.push(list_disk_dir(path));
        return;
    }
    if (host(vm).vfs.active && host(vm).vfs.is_dir(path)) {
        vm.push(strings_qform(host(vm).vfs.list_dir(path)));
        return;
    }
    throw VeskError("directory not found: '" + path + "'");
}

void w_fstat(VM& vm) {
    Value v = vm.pop();
    const std::string& path = expect_string(v, "fstat");
    FileStatus s = file_status(path);
    // The archive is consulted only when the disk has nothing at the path. An archive member gets
    // its byte size, while mtime stays as file_status left it.
    if (!s.exists && host(vm).vfs.active) {
        if (const auto member = host(vm).vfs.read(path)) {
            s.exists = true;
            s.isfile = true;
            s.size = static_cast<int64_t>(member->size());
        } else if (host(vm).vfs.is_dir(path)) {
            s.exists = true;
            s.isdir = true;
        }
    }
    ValueMap m;
    // The booleans go out as the integers 0 or 1.
    m.emplace("exists", int64_t{s.exists});
    m.emplace("isfile", int64_t{s.isfile});
    m.emplace("isdir", int64_t{s.isdir});
    m.emplace("size", s.size);
    m.emplace("mtime", s.mtime);
    vm.push(make_map(std::move(m)));
}

void w_delf(VM& vm) {
    Value v = vm.pop();
    const std::string& path = expect_string(v, "delf");
    if (!remove_path(path)) throw VeskError("cannot remove file '" + path + "'");
}

void w_maked(VM& vm) {
    Value v = vm.pop();
    const std::string& path = expect_string(v, "maked");
    std::error_code ec;
    // create_directory returns false for a directory that already exists, so an existing path is
    // an error here; missing parents are not created.
    const bool made = is_host_path(path) && fs::create_directory(fs::path(path), ec) && !ec;
    if (!made) throw VeskError("cannot create directory '" + path + "'");
}

void w_deld(VM& vm) {
    Value v = vm.pop();
    const std::string& path = expect_string(v, "deld");
    if (!remove_path(path)) throw VeskError("cannot remove directory '" + path + "'");
}

void w_cwd(VM& vm) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec) throw VeskError("cannot get current working directory");
    vm.push(here.string());
}

void w_chdir(VM& vm) {
    Value v = vm.pop();
    const std::string& path = expect_string(v, "chdir");
    // ::chdir changes the working directory of the whole process, which cwd and every later
    // relative path then see.
    if (!is_host_path(path) || ::chdir(path.c_str()) != 0) throw VeskError("cannot chdir to '" + path + "'");
}

void w_time(VM& vm) {
    vm.push(seconds_since_epoch<std::chrono::system_clock>());
}

void w_clock(VM& vm) {
    vm.push(seconds_since_epoch<std::chrono::steady_clock>());
}

void w_sleep(VM& vm) {
    const int64_t ms = expect_int(vm.pop(), "sleep");
    // Zero or negative durations return at once without sleeping.
    if (ms <= 0) return;
    // Splits milliseconds into seconds and nanoseconds: 2500 ms becomes {2, 500000000}.
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000L};
    // A signal cuts nanosleep short; the rest of the time is still owed.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void w_rand(VM& vm) {
    const int64_t n = expect_int(vm.pop(), "rand");
    // A non-positive bound yields 0 instead of an error.
    if (n <= 0) {
        vm.push(int64_t{0});
        return;
    }
    // n is known to be positive here, so the cast to unsigned keeps its value.
    vm.push(static_cast<int64_t>(draw_below(host(vm).rng, static_cast<uint64_t>(n))));
}

void w_getenv(VM& vm) {
    Value v = vm.pop();
    const std::string& name = expect_string(v, "getenv");
    // A name that is_host_path rejects reads as unset, so it pushes nil just like a missing
    // variable.
    const char* value = is_host_path(name) ? std::getenv(name.c_str()) : nullptr;
    if (value) {
        vm.push(std::string(value));
    } else {
        vm.push(Nil{});
    }
}

void w_hsargs(VM& vm) {
    vm.push(strings_qform(host(vm).script_args));
}

void w_hsexit(VM& vm) {
    const int64_t code = expect_int(vm.pop(), "hsexit");
    std::fflush(stdout);
    std::fflush(stderr);
    // The process ends here; the C library flushes and closes open files.
    std::exit(static_cast<int>(code));
}

void w_hseval(VM& vm) {
    Value v = vm.pop();
    const std::string& cmd = expect_string(v, "hseval");
    vm.push(run_shell_command(cmd));
}

void w_hscap(VM& vm) {
    Value v = vm.pop();
    const std::string& cmd = expect_string(v, "hscap");
    CapturedCommand r = capture_shell_command(cmd);
    // Output is pushed first, so the status ends up on top of the stack.
    vm.push(std::move(r.output));
    vm.push(r.status);
}

}  // namespace vesk
