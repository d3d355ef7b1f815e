/*
 * Reads regular files under a size bound, and replaces files through a temporary that is renamed
 * over the target. AtomicFile keeps the target path, the temporary's name and its descriptor.
 * open() resolves links and creates the temporary, write() appends to it, and commit() syncs,
 * closes and renames it. Any failure, or destruction before commit, unlinks the temporary.
 * replace_file runs these three calls in that order.
 */
#include "base/files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "base/io.h"
#include "base/links.h"

namespace base {

UniqueFd open_regular_for_reading(const std::string& path, bool follow_links) {
    // O_NONBLOCK keeps open() from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW);
    UniqueFd fd(::open(path.c_str(), flags));
    if (!fd) return fd;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return UniqueFd();
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return UniqueFd();
    }
    const int status = ::fcntl(fd.get(), F_GETFL);
    // Blocking mode is restored so that later reads wait for data instead of failing with EAGAIN.
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return UniqueFd();
    return fd;
}

bool read_regular_file(const std::string& path, std::string& out, std::size_t max_bytes) {
    out.clear();
    UniqueFd fd = open_regular_for_reading(path);
    if (!fd) return false;
    if (read_all(fd.get(), out, max_bytes)) return true;
    const int error = errno;
    out.clear();
    errno = error;
    return false;
}

namespace {

bool make_one_dir(const std::string& dir, mode_t mode) {
    if (::mkdir(dir.c_str(), mode) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return false;
    // An existing directory counts as success, as with "mkdir -p"; an existing entry of any other
    // kind gives ENOTDIR.
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
}

}  // namespace

std::string dir_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool mkdir_p(const std::string& dir, mode_t mode) {
    if (dir.empty()) {
        errno = ENOENT;
        return false;
    }
    // The search starts at index 1 so the leading '/' of an absolute path never yields an empty
    // prefix: "/a/b/c" creates "/a", then "/a/b", and the final call creates "/a/b/c".
    for (std::size_t at = dir.find('/', 1); at != std::string::npos; at = dir.find('/', at + 1)) {
        if (dir[at - 1] == '/') continue;  // "a//b" has no empty level
        if (!make_one_dir(dir.substr(0, at), mode)) return false;
    }
    return make_one_dir(dir, mode);
}

bool mkdir_parents(const std::string& path, mode_t mode) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    return mkdir_p(path.substr(0, slash), mode);
}

namespace {

std::string temp_name(const std::string& path) {
    unsigned long long noise = 0;
    // When getrandom returns fewer bytes than asked, the noise mixes the pid, a per-process
    // counter and the time instead; O_EXCL and the retries in open() handle any clash.
    if (::getrandom(&noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
        static std::atomic<unsigned long long> counter{0};
        noise = (static_cast<unsigned long long>(::getpid()) << 32) ^ counter.fetch_add(1) ^
                static_cast<unsigned long long>(::time(nullptr));
    }
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp.%ld.%016llx", static_cast<long>(::getpid()), noise);
    return path + suffix;
}

void sync_parent_dir(const std::string& path) {
    UniqueFd fd(::open(dir_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.get());
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
    fd_.reset();
    // The unlink happens only while a temporary exists; commit clears temp_ after the rename, so
    // the renamed file is never removed.
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

ReplaceResult AtomicFile::fail(ReplaceStep step, int error) {
    discard();
    return ReplaceResult{step, error};
}

ReplaceResult AtomicFile::open(const std::string& path, const ReplaceOptions& options) {
    path_ = path;
    if (options.follow_links) {
        LinkTarget target = resolve_links(path);
        if (target.error) return ReplaceResult{ReplaceStep::create, target.error};
        // A link to a device, a pipe or a directory is kept, and what it
        // names is not replaced by a file either.
        struct stat end {};
        // Only an end reached through at least one link is checked here.
        if (target.path != path && ::lstat(target.path.c_str(), &end) == 0 && !S_ISREG(end.st_mode))
            return ReplaceResult{ReplaceStep::create, S_ISDIR(end.st_mode) ? EISDIR : EINVAL};
        path_ = std::move(target.path);
    }
    options_ = options;
    mode_t mode = options.mode;
    bool exact = options.exact_mode;
    if (options.keep_mode) {
        struct stat old {};
        if (::stat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops
            // the file-type bits of st_mode.
            mode = old.st_mode & 07777;
            exact = true;
        }
    }
    // Each EEXIST draws a new name, and 64 collisions in a row give up with EEXIST.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string name = temp_name(path_);
        UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!fd) {
            if (errno == EEXIST) continue;
            return ReplaceResult{ReplaceStep::create, errno};
        }
        fd_ = std::move(fd);
        temp_ = std::move(name);
        // The mode passed to open() is reduced by the umask: 0644 under umask 077 becomes 0600,
        // and with exact_mode this fchmod restores 0644.
        if (exact && ::fchmod(fd_.get(), mode) != 0) return fail(ReplaceStep::create, errno);
        return {};
    }
    return ReplaceResult{ReplaceStep::create, EEXIST};
}

ReplaceResult AtomicFile::write(std::string_view data) {
    if (!fd_) return ReplaceResult{ReplaceStep::write, EBADF};
    if (!write_all(fd_.get(), data)) return fail(ReplaceStep::write, errno);
    return {};
}

ReplaceResult AtomicFile::commit() {
    if (!fd_) return ReplaceResult{ReplaceStep::write, EBADF};
    if (options_.sync_data && ::fsync(fd_.get()) != 0) return fail(ReplaceStep::sync, errno);
    // The close comes before the rename so that an error close reports ends the replacement before
    // the target is touched.
    if (fd_.close() != 0) return fail(ReplaceStep::close, errno);
    // rename swaps the target in one step, so readers see either the old file or the new one; on
    // failure, fail() removes the temporary.
    if (::rename(temp_.c_str(), path_.c_str()) != 0) return fail(ReplaceStep::rename, errno);
    temp_.clear();
    // The directory is synced after the rename so that the new name itself reaches the disk.
    if (options_.sync_dir) sync_parent_dir(path_);
    return {};
}

ReplaceResult replace_file(const std::string& path, std::string_view data, const ReplaceOptions& options) {
    AtomicFile file;
    if (ReplaceResult r = file.open(path, options); !r) return r;
    if (ReplaceResult r = file.write(data); !r) return r;
    return file.commit();
}

}  // namespace base
