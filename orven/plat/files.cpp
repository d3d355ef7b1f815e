#include "orven/plat/internal/files.h"

#include "orven/plat/internal/fd.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace orven_plat {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

void mkdir_p(const char* path, mode_t mode) {
    if (!path || !*path) return;
    char tmp[512];
    size_t len = strlen(path);
    // A cut path would create a directory nobody asked for.
    if (len >= sizeof tmp) return;
    memcpy(tmp, path, len + 1);
    if (len > 1 && tmp[len - 1] == '/') tmp[--len] = '\0';
    for (char* p = tmp + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        mkdir(tmp, mode);
        *p = '/';
    }
    mkdir(tmp, mode);
}

int read_buf(const char* path, char* buf, size_t size) {
    if (!buf || size == 0) return -1;
    buf[0] = '\0';
    if (!path) return -1;
    UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return -1;
    size_t held = 0;
    while (held + 1 < size) {
        ssize_t n = read(fd.get(), buf + held, size - held - 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        held += static_cast<size_t>(n);
    }
    buf[held] = '\0';
    return held > 0 ? 0 : -1;
}

int read_line(const char* path, char* buf, size_t size) {
    if (!buf || size == 0 || !path) return -1;
    buf[0] = '\0';
    std::unique_ptr<FILE, FileCloser> f(fopen(path, "re"));
    if (!f) return -1;
    // fgets takes an int count; our callers use small buffers anyway.
    int count = size > 4096 ? 4096 : static_cast<int>(size);
    if (!fgets(buf, count, f.get())) {
        buf[0] = '\0';
        return -1;
    }
    size_t len = strlen(buf);
    while (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) buf[--len] = '\0';
    return 0;
}

bool write_existing(const char* path, const char* text) {
    UniqueFd fd(open(path, O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd.valid()) return false;
    size_t len = strlen(text);
    ssize_t n;
    do {
        n = write(fd.get(), text, len);
    } while (n < 0 && errno == EINTR);
    return n >= 0 && static_cast<size_t>(n) == len;
}

bool write_file(const char* path, const char* text) {
    char tmp[1024];
    int n = snprintf(tmp, sizeof tmp, "%s.tmp.%ld", path, static_cast<long>(getpid()));
    if (n < 0 || static_cast<size_t>(n) >= sizeof tmp) return false;
    bool ok;
    {
        UniqueFd fd(open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!fd.valid()) return false;
        size_t len = strlen(text), done = 0;
        while (done < len) {
            ssize_t w = write(fd.get(), text + done, len - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
        ok = done == len;
    }
    if (ok && rename(tmp, path) == 0) return true;
    unlink(tmp);
    return false;
}

std::vector<std::string> list_dir(const char* path) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, DirCloser> dir(opendir(path));
    if (!dir) return names;
    while (const dirent* e = readdir(dir.get())) {
        if (e->d_name[0] == '.') continue;
        names.emplace_back(e->d_name);
    }
    // readdir order differs between file systems; keep "the first" stable.
    std::sort(names.begin(), names.end());
    return names;
}

bool copy_text(char* dst, size_t size, const char* src) {
    if (!dst || size == 0) return false;
    size_t len = strlen(src);
    size_t n = len < size ? len : size - 1;
    memcpy(dst, src, n);
    dst[n] = '\0';
    return n == len;
}

std::string home_dir() {
    const char* home = getenv("HOME");
    if (home && *home) return home;
    long cap = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(cap > 0 ? static_cast<size_t>(cap) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    return "/tmp";
}

}  // namespace orven_plat
