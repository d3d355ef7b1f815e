// External commands as word lists, through the platform runner.
#ifndef ORVEN_KBD_CORE_COMMAND_H
#define ORVEN_KBD_CORE_COMMAND_H

#include <string>
#include <vector>

namespace kbd {

using words = std::vector<std::string>;

// Runs the words without capture; the runner's result code.
int run_words(const words& argv, int timeout_ms);

// Runs the words capturing at most capacity - 1 bytes of output.
int run_words_capture(const words& argv, std::string& output, size_t capacity, int timeout_ms);

// Starts the words detached from this process.
int spawn_words(const words& argv);

bool have_command(const char* name);

}  // namespace kbd

#endif
