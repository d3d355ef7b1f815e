#include "veyla/lib/files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "veyla/lib/i18n.h"
#include "veyla/lib/paths.h"
#include "veyla/lib/unique_fd.h"

namespace veyla {

namespace {

std::atomic<unsigned long long> temp_name_counter{1};

void set_error(std::string* error, const char* msgid, const std::string& detail) {
    if (error) *error = std::string(tr(msgid)) + detail;
}

// The private runtime directory is used only when it is a real directory of
// ours that nobody else can write into.
bool private_dir_acceptable(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool make_one_dir(const std::string& w, bool is_private_target) {
    if (is_private_target) {
        if (mkdir(w.c_str(), 0700) != 0 && errno != EEXIST) return false;
        return private_dir_acceptable(w);
    }
    struct stat st {};
    if (stat(w.c_str(), &st) != 0) {
        if (mkdir(w.c_str(), 0755) != 0 && errno != EEXIST) return false;
        return true;
    }
    return S_ISDIR(st.st_mode);
}

}  // namespace

bool make_dirs(const std::string& path) {
    if (path.empty()) return false;
    const bool is_private = path == private_runtime_fallback();
    std::string w = path[0] == '/' ? "/" : "";
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        if (slash > pos) {
            if (!w.empty() && w.back() != '/') w.push_back('/');
            w.append(path, pos, slash - pos);
            const bool last = path.find_first_not_of('/', slash) == std::string::npos;
            if (!make_one_dir(w, is_private && last)) return false;
        }
        pos = slash + 1;
    }
    return true;
}

bool ensure_parent_dir(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos || slash == 0) return true;
    return make_dirs(path.substr(0, slash));
}

bool read_file(const std::string& path, std::string& content, std::string* error) {
    content.clear();
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        set_error(error, "Cannot open file: ", path);
        return false;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd.get(), buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            set_error(error, "Read error on file: ", path);
            return false;
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
    content = std::move(data);
    return true;
}

bool write_file_atomic(const std::string& path, std::string_view content, std::string* error) {
    if (!ensure_parent_dir(path)) {
        set_error(error, "Cannot create directory for: ", path);
        return false;
    }
    const unsigned long long n = temp_name_counter.fetch_add(1);
    const std::string temp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(n);

    // A file saved over keeps its permission bits, so a private calendar
    // stays private.
    struct stat old {};
    const bool keep_mode = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    UniqueFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        set_error(error, "Cannot write temporary file: ", std::strerror(errno));
        return false;
    }
    const auto fail = [&](const char* msgid, int err) {
        fd.reset();
        unlink(temp.c_str());
        set_error(error, msgid, std::strerror(err));
        return false;
    };
    if (keep_mode && fchmod(fd.get(), old.st_mode & 0777) != 0) return fail("Write error: ", errno);
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t w = write(fd.get(), content.data() + done, content.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return fail("Write error: ", errno);
        }
        done += static_cast<std::size_t>(w);
    }
    if (fsync(fd.get()) != 0) return fail("Write error: ", errno);
    if (fd.close() != 0) {
        const int err = errno;
        unlink(temp.c_str());
        set_error(error, "Close error: ", std::strerror(err));
        return false;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        set_error(error, "Rename error: ", std::strerror(err));
        return false;
    }
    return true;
}

}  // namespace veyla
