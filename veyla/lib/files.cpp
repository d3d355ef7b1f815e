#include "veyla/lib/files.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "base/files.h"
#include "base/io.h"
#include "veyla/lib/i18n.h"
#include "veyla/lib/paths.h"

namespace veyla {

namespace {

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

}  // namespace

bool make_dirs(const std::string& path) {
    if (path.empty()) return false;
    if (path != private_runtime_fallback()) return base::mkdir_p(path, 0755);
    if (!base::mkdir_parents(path, 0755)) return false;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return private_dir_acceptable(path);
}

bool ensure_parent_dir(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos || slash == 0) return true;
    return make_dirs(path.substr(0, slash));
}

bool read_file(const std::string& path, std::string& content, std::string* error, std::size_t max_bytes) {
    content.clear();
    // Only a regular file is read: a FIFO would hang the reader in open(),
    // a link to a device would feed it forever.
    base::UniqueFd fd = base::open_regular_for_reading(path);
    if (!fd) {
        set_error(error, "Cannot open file: ", path);
        return false;
    }
    std::string data;
    if (!base::read_all(fd.get(), data, max_bytes)) {
        set_error(error, errno == EFBIG ? "Cannot open file: " : "Read error on file: ", path);
        return false;
    }
    content = std::move(data);
    return true;
}

bool write_file_atomic(const std::string& path, std::string_view content, std::string* error) {
    if (!ensure_parent_dir(path)) {
        set_error(error, "Cannot create directory for: ", path);
        return false;
    }
    base::ReplaceOptions options;
    options.mode = 0644;
    // A file saved over keeps its permission bits, so a private calendar
    // stays private.
    options.keep_mode = true;
    options.sync_data = true;
    const base::ReplaceResult r = base::replace_file(path, content, options);
    if (r) return true;
    const char* msgid = "Write error: ";
    switch (r.failed) {
    case base::ReplaceStep::create:
        msgid = "Cannot write temporary file: ";
        break;
    case base::ReplaceStep::close:
        msgid = "Close error: ";
        break;
    case base::ReplaceStep::rename:
        msgid = "Rename error: ";
        break;
    default:
        break;
    }
    set_error(error, msgid, std::strerror(r.error));
    return false;
}

}  // namespace veyla
