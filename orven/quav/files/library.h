// The program library: .rpn files of the user directory and of the first
// system directory, user programs shadowing system ones of the same name.
#ifndef ORVEN_QUAV_FILES_LIBRARY_H
#define ORVEN_QUAV_FILES_LIBRARY_H

#include "orven/quav/core/state.h"

namespace quav {

constexpr int QUAV_MAX_FILES = 128;

struct quav_file_entry {
    char path[576];      // empty when the full path would not fit
    char name[96];
    char title[64];
    char description[160];
    int step_count;
    bool user;
};

// Scans both directories into list (QUAV_MAX_FILES entries), sorted.
int orven_quav_scan_files(quav_file_entry* list);

// Adds one directory's programs not yet listed by name; returns the count.
int orven_quav_scan_dir_into(const char* dir, bool user, quav_file_entry* list, int count);

// User entries first, then by file name ignoring case.
int orven_quav_cmp_files(const quav_file_entry* a, const quav_file_entry* b);

// Whether the entry names a file that can be opened (its path fitted).
inline bool orven_quav_file_entry_usable(const quav_file_entry& e) { return e.path[0] != '\0'; }

}  // namespace quav

#endif
