// The master-key rules and the check that a new master key is not the
// user's login password (decided by the suite's orven-checkpw).
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/env.h"
#include "base/process.h"
#include "orven/plat/run.h"
#include "orven/tobra/app/state.h"

namespace {

// Install locations tried in order, and only when the environment override is unset or empty.
const char* const kFixedCheckers[] = {"/usr/bin/orven-checkpw", "/usr/local/bin/orven-checkpw",
                                      "/usr/libexec/orven-checkpw", "/usr/local/libexec/orven-checkpw"};

// Resolution order: the ORVEN_TOBRA_VERIFY_PW_CMD value as given, then the first fixed path this
// process may execute, then the bare name when orven_have_cmd finds it. Returns false if none
// applies.
bool find_checker(char* out, size_t size) {
    if (const char* env = base::env_nonempty("ORVEN_TOBRA_VERIFY_PW_CMD")) {
        orven_tobra_copy_str(out, size, env);
        return true;
    }
    for (const char* path : kFixedCheckers) {
        if (access(path, X_OK) == 0) {
            orven_tobra_copy_str(out, size, path);
            return true;
        }
    }
    if (orven_have_cmd("orven-checkpw")) {
        orven_tobra_copy_str(out, size, "orven-checkpw");
        return true;
    }
    return false;
}

// The name comes from the password entry of the real uid, then from USER, and falls back to "root"
// when both are missing or empty.
void user_name(char out[128]) {
    const passwd* pw = getpwuid(getuid());
    const char* name = pw && pw->pw_name && *pw->pw_name ? pw->pw_name : getenv("USER");
    orven_tobra_copy_str(out, 128, name && *name ? name : "root");
}

// Flags bytes below 32 and DEL (127); bytes of 128 and above pass, so UTF-8 text is allowed.
bool has_control_byte(const char* key) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p)
        if (*p < 32 || *p == 127) return true;
    return false;
}

}  // namespace

// The checker is told the user name and reads the key plus a newline on stdin. Exit 0 means the
// key is the login password and is refused. Exit 1 with every byte written means it differs. Any
// other outcome counts as a failure with a generic message: a timeout, a signal, another status or
// a short write.
bool orven_tobra_check_not_login_password(const char* key, char* msg) {
    if (!key || !*key) {
        tobra::set_message(msg, tobra::msg_size, "Master key cannot be empty");
        return false;
    }
    char program[tobra::path_size];
    if (!find_checker(program, sizeof program)) {
        tobra::set_message(msg, tobra::msg_size, "System password verifier (orven-checkpw) unavailable");
        return false;
    }
    char user[128];
    user_name(user);
    const char* argv[] = {program, user, nullptr};
    size_t len = strlen(key);
    char line[tobra::key_size + 1];
    memcpy(line, key, len);
    line[len] = '\n';
    base::ChildResult r = base::run_with_input(argv, std::string_view(line, len + 1), tobra::helper_timeout_ms);
    // The whole buffer is wiped right after the run, so the key does not linger on the stack.
    tobra::wipe(line, sizeof line);
    if (!r.started) {
        tobra::set_message(msg, tobra::msg_size, "Failed to start system password check");
        return false;
    }
    if (r.exited && r.status == 0) {
        tobra::set_message(msg, tobra::msg_size, "Master key cannot match your system login password");
        return false;
    }
    if (r.exited && r.status == 1 && r.wrote_all) return true;
    tobra::set_message(msg, tobra::msg_size, "Failed to verify against login password");
    return false;
}

// The length is counted in bytes, so multibyte characters count once per byte. The cheap checks
// come first, so a bad key never starts the checker.
bool tobra::check_new_key(const char* key, char* msg) {
    size_t len = strlen(key);
    if (len < 4 || len > 128) {
        tobra::set_message(msg, tobra::msg_size, "Master key must be 4-128 characters");
        return false;
    }
    if (has_control_byte(key)) {
        tobra::set_message(msg, tobra::msg_size, "Control characters are not allowed");
        return false;
    }
    return orven_tobra_check_not_login_password(key, msg);
}
