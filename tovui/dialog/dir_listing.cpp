/*
 * Lists a directory for the file dialog and resolves typed paths through string work plus stat and
 * getcwd. list_dir stats each entry through join_path, so an entry's kind follows symbolic links.
 * normalize_path resolves '.' and '..' lexically, against the current directory when a path is
 * relative. join_path and start_directory both end in normalize_path, so the paths they return are
 * absolute, with no trailing slash except at the root.
 */
#include "tovui/dialog/dir_listing.h"

#include "base/text.h"
#include "base/unique_fd.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovui {

namespace {

// An empty suffix never matches, so blank items in a filter such as ".png, ,.jpg" select nothing.
bool ends_with_nocase(std::string_view s, std::string_view suffix) {
    if (suffix.empty() || suffix.size() > s.size()) return false;
    return base::equals_icase(s.substr(s.size() - suffix.size()), suffix);
}

// Returns "/" when getcwd fails, for example on a path longer than the 4096-byte buffer; the
// resize trims the buffer at its terminating NUL.
std::string current_dir() {
    std::string buf(4096, '\0');
    if (!getcwd(buf.data(), buf.size())) return "/";
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

}  // namespace

// Example: for filter " .png, .JPG " and name "a.jpg", the first item fails and the second
// matches, ignoring case.
bool matches_filter(std::string_view name, std::string_view filter) {
    filter = base::trim(filter, " ");
    if (filter.empty()) return true;
    while (!filter.empty()) {
        size_t comma = filter.find(',');
        std::string_view ext = base::trim(filter.substr(0, comma), " ");
        if (ends_with_nocase(name, ext)) return true;
        if (comma == std::string_view::npos) break;
        filter.remove_prefix(comma + 1);
    }
    return false;
}

std::vector<DirEntry> list_dir(const std::string& dir, std::string_view filter) {
    std::vector<DirEntry> dirs, files;
    // glibc's opendir opens with O_CLOEXEC.
    base::UniqueDir d(opendir(dir.c_str()));
    if (d) {
        // Names starting with '.' are skipped, including "." and "..", so the parent row is added
        // back below; entries whose stat fails, such as dangling links, are dropped.
        while (const dirent* e = readdir(d.get())) {
            std::string name = e->d_name;
            if (name.empty() || name[0] == '.') continue;
            struct stat st {};
            if (stat(join_path(dir, name).c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) dirs.push_back({name, true});
            else if (matches_filter(name, filter)) files.push_back({name, false});
        }
    }
    // The order is byte-wise, so uppercase names sort before lowercase ones.
    auto by_name = [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; };
    std::sort(dirs.begin(), dirs.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    std::vector<DirEntry> out;
    // The root gets no parent row, and an unreadable directory yields only this row.
    if (dir != "/") out.push_back({"..", true});
    out.insert(out.end(), dirs.begin(), dirs.end());
    out.insert(out.end(), files.begin(), files.end());
    return out;
}

// Example: "/a/./b/../c//" gives "/a/c"; a ".." above the root is dropped, so "/.." gives "/".
std::string normalize_path(std::string_view path) {
    std::string abs = path.empty() || path.front() != '/' ? current_dir() + "/" + std::string(path) : std::string(path);
    std::vector<std::string_view> parts;
    std::string_view rest = abs;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (auto p : parts) {
        out += '/';
        out += p;
    }
    return out.empty() ? "/" : out;
}

std::string join_path(const std::string& base, std::string_view rel) {
    // An absolute rel replaces base entirely.
    if (!rel.empty() && rel.front() == '/') return normalize_path(rel);
    return normalize_path(base + "/" + std::string(rel));
}

std::string start_directory(const char* dir) {
    struct stat st {};
    // A null, empty or non-directory dir falls back to the current directory.
    if (dir && *dir && stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return normalize_path(dir);
    return normalize_path(current_dir());
}

// Example: "/x.d/report" with "pdf" gives "/x.d/report.pdf", because only the last component is
// checked; "notes.txt" is returned unchanged.
std::string with_default_ext(const std::string& path, std::string_view default_ext) {
    if (default_ext.empty()) return path;
    size_t slash = path.find_last_of('/');
    std::string_view last = slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    if (last.find('.') != std::string_view::npos) return path;
    std::string out = path;
    if (default_ext.front() != '.') out += '.';
    out += default_ext;
    return out;
}

}  // namespace tovui
