/*
 * Builds the privilege prefix and prepends it to a command for the runner. doas is tried first,
 * then sudo with -n, then pkexec; the prefix is empty as root or when none is installed.
 */
#include <unistd.h>

#include "orven/plat/run.h"

namespace {

constexpr int kMaxWords = 32;

}  // namespace

extern "C" int orven_priv_prefix(const char** words, int room) {
    if (!words || room <= 0) return 0;
    if (geteuid() == 0) return 0;
    if (orven_have_cmd("doas")) {
        words[0] = "doas";
        return 1;
    }
    if (orven_have_cmd("sudo")) {
        words[0] = "sudo";
        if (room == 1) return 1;
        words[1] = "-n";
        return 2;
    }
    if (orven_have_cmd("pkexec")) {
        words[0] = "pkexec";
        return 1;
    }
    return 0;
}

extern "C" int orven_run_priv_timeout(const char* const* argv, char* out, size_t size, int timeout_ms) {
    if (!argv || !argv[0]) return ORVEN_RUN_ERROR;
    const char* words[kMaxWords];
    // Room 4 covers the longest prefix of two words; the copy stops at kMaxWords - 1 to keep a
    // slot for the closing null.
    int n = orven_priv_prefix(words, 4);
    for (int i = 0; argv[i] && n < kMaxWords - 1; ++i) words[n++] = argv[i];
    words[n] = nullptr;
    return orven_run_cmd_timeout(words, out, size, timeout_ms);
}
