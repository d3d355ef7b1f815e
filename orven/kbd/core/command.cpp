/*
 * Turns word lists into the null-terminated argv arrays the platform runner takes, and forwards
 * them to its run, capture, spawn and lookup calls.
 */
#include "orven/kbd/core/command.h"

#include "orven/plat/run.h"

namespace kbd {
namespace {

// The pointers refer into argv's strings, so the array is used only within the call that builds
// it.
std::vector<const char*> argv_of(const words& argv) {
    std::vector<const char*> vec;
    vec.reserve(argv.size() + 1);
    for (const std::string& word : argv) vec.push_back(word.c_str());
    vec.push_back(nullptr);
    return vec;
}

}  // namespace

int run_words(const words& argv, int timeout_ms) {
    return orven_run_cmd_timeout(argv_of(argv).data(), nullptr, 0, timeout_ms);
}

int run_words_capture(const words& argv, std::string& output, size_t capacity, int timeout_ms) {
    // One extra zeroed byte keeps the buffer terminated, so output ends where the captured text
    // ends.
    std::vector<char> buffer(capacity + 1, '\0');
    const int result = orven_run_cmd_timeout(argv_of(argv).data(), buffer.data(), capacity, timeout_ms);
    output = buffer.data();
    return result;
}

int spawn_words(const words& argv) { return orven_spawn_detached(argv_of(argv).data()); }

bool have_command(const char* name) { return orven_have_cmd(name); }

}  // namespace kbd
