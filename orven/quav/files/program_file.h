// The .rpn program file: header lines and one step per line.
#ifndef ORVEN_QUAV_FILES_PROGRAM_FILE_H
#define ORVEN_QUAV_FILES_PROGRAM_FILE_H

#include <string>

#include "orven/quav/core/state.h"

namespace quav {

// Reads a program into the model. On failure the model is unchanged apart
// from `error`. The file is read whole, however long.
bool orven_quav_load_program_file(quav_state* s, const char* path);

// Writes the model's program; on success program_path := path.
bool orven_quav_save_program_file(quav_state* s, const char* path);

// The file content that the writer produces for the model.
std::string orven_quav_program_text(const quav_state& s);

// File name (with ".rpn") for a program title; out holds 96 bytes.
void orven_quav_sanitize_filename(const char* title, char* out);

}  // namespace quav

#endif
