// state.tsv: the whole working state between runs, one tab-separated file.
#ifndef ORVEN_QUAV_FILES_STATE_FILE_H
#define ORVEN_QUAV_FILES_STATE_FILE_H

#include <string>

#include "orven/quav/core/state.h"

namespace quav {

// Both are silent: a failed save keeps the previous file, a missing or
// unreadable file keeps the model as it is.
void orven_quav_save_state(const quav_state* s, const char* path);
void orven_quav_load_state(quav_state* s, const char* path);

// The content that orven_quav_save_state writes.
std::string orven_quav_state_text(const quav_state& s);

}  // namespace quav

#endif
