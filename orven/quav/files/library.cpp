/*
 * Builds the program library list: each ".rpn" file in the user directory, then in the system
 * directory, becomes a quav_file_entry. The entry holds the file's path, its name, a title that
 * defaults to the name without ".rpn", and a summary read from the file. A name already listed is
 * skipped, so a user file hides a system file of the same name. The list is capped at
 * QUAV_MAX_FILES and sorted with user files first, then by name ignoring case.
 */
#include "orven/quav/files/library.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>

#include "base/text.h"
#include "orven/quav/core/text.h"
#include "orven/quav/files/data_dirs.h"
#include "orven/quav/files/line_reader.h"

namespace quav {

namespace {

bool has_rpn_name(const char* name) {
    size_t len = std::strlen(name);
    // Requires at least one character before the extension, so a file named just ".rpn" is
    // ignored.
    return len > 4 && std::strcmp(name + len - 4, ".rpn") == 0;
}

bool already_listed(const quav_file_entry* list, int count, const char* name) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(list[i].name, name) == 0) return true;
    return false;
}

bool starts_with_ci(const char* s, const char* prefix) {
    return strncasecmp(s, prefix, std::strlen(prefix)) == 0;
}

// Title, description and a count of step lines, read from the file.
void read_summary(quav_file_entry& e) {
    quav_line_reader in(e.path, 511);
    if (!in.ok()) return;
    std::string raw;
    while (in.next(raw)) {
        char line[512];
        base::copy_bounded(line, raw);
        // Lines are trimmed first, so the header tags match after any leading blanks.
        base::copy_bounded(line, base::trim(line));
        if (std::strncmp(line, "# Title:", 8) == 0) {
            char title[64];
            base::copy_bounded(title, quav_skip_blanks(line + 8));
            base::copy_bounded(title, base::trim(title));
            // An empty title keeps the default taken from the file name; a description is stored
            // even when empty.
            if (title[0]) base::copy_bounded(e.title, title);
        } else if (std::strncmp(line, "# Description:", 14) == 0) {
            base::copy_bounded(e.description, quav_skip_blanks(line + 14));
            base::copy_bounded(e.description, base::trim(e.description));
        } else if (line[0] == '\0' || line[0] == '#' || starts_with_ci(line, "MODE ") ||
                   starts_with_ci(line, "DISP ")) {
            continue;
        } else {
            ++e.step_count;
        }
    }
}

}  // namespace

int orven_quav_scan_dir_into(const char* dir, bool user, quav_file_entry* list, int count) {
    if (!dir || !*dir || count >= QUAV_MAX_FILES) return count;
    DIR* d = opendir(dir);
    if (!d) return count;
    while (const dirent* ent = readdir(d)) {
        if (count >= QUAV_MAX_FILES) break;
        const char* name = ent->d_name;
        if (!has_rpn_name(name) || already_listed(list, count, name)) continue;
        quav_file_entry& e = list[count++];
        e = quav_file_entry{};
        std::string path = std::string(dir) + "/" + name;
        // A path longer than 575 characters is left empty rather than stored cut short.
        if (path.size() <= 575) base::copy_bounded(e.path, path);
        base::copy_bounded(e.name, name);
        base::copy_bounded(e.title, std::string_view(name, std::strlen(name) - 4));
        e.user = user;
        read_summary(e);
    }
    closedir(d);
    return count;
}

int orven_quav_cmp_files(const quav_file_entry* a, const quav_file_entry* b) {
    // User entries sort before system ones, and strcasecmp orders names within each group.
    if (a->user != b->user) return a->user ? -1 : 1;
    return strcasecmp(a->name, b->name);
}

int orven_quav_scan_files(quav_file_entry* list) {
    std::string user = orven_quav_user_dir();
    int count = orven_quav_scan_dir_into(user.c_str(), true, list, 0);
    std::string sys = orven_quav_system_dir();
    // A system directory that equals the user directory is not scanned a second time.
    if (!sys.empty() && sys != user) count = orven_quav_scan_dir_into(sys.c_str(), false, list, count);
    if (count > 1)
        std::sort(list, list + count, [](const quav_file_entry& a, const quav_file_entry& b) {
            return orven_quav_cmp_files(&a, &b) < 0;
        });
    return count;
}

}  // namespace quav
