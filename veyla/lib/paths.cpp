/*
 * Resolves the organizer's directories from the environment on every call and builds fixed file
 * paths under them. Each directory function tries a VEYLA_* override first, then an XDG_* base
 * with "/veyla" appended, then a fallback under the home directory or a per-user runtime
 * directory. The file-path functions only append a fixed name to one of these directories. The
 * only shared state is the parent of the runtime fallback, which tests can redirect.
 */
#include "veyla/lib/paths.h"

#include <cstdlib>
#include <unistd.h>

#include "base/env.h"

namespace veyla {

namespace {

// Parent of the per-user runtime fallback; only set_runtime_fallback_base_for_tests changes it.
std::string g_fallback_base = "/tmp";

}  // namespace

std::string config_dir() {
    // An override names the directory itself, so nothing is appended, unlike the XDG base on the
    // next line.
    if (const char* v = base::env_nonempty("VEYLA_CONFIG_DIR")) return v;
    if (const char* v = base::env_nonempty("XDG_CONFIG_HOME")) return std::string(v) + "/veyla";
    return base::home_dir() + "/.config/veyla";
}

std::string data_dir() {
    if (const char* v = base::env_nonempty("VEYLA_DATA_DIR")) return v;
    if (const char* v = base::env_nonempty("XDG_DATA_HOME")) return std::string(v) + "/veyla";
    return base::home_dir() + "/.local/share/veyla";
}

std::string notes_dir() {
    if (const char* v = base::env_nonempty("VEYLA_NOTES_DIR")) return v;
    // Built on data_dir(), so VEYLA_DATA_DIR or XDG_DATA_HOME also moves the notes unless
    // VEYLA_NOTES_DIR is set.
    return data_dir() + "/notes";
}

std::string private_runtime_fallback() {
    // Keyed by the real uid, so each user gets a separate directory; uid 1000 with the default
    // base gives "/tmp/veyla-1000".
    return g_fallback_base + "/veyla-" + std::to_string(getuid());
}

void set_runtime_fallback_base_for_tests(const std::string& base) {
    // An empty base restores "/tmp" rather than producing a path beginning with "/veyla-".
    g_fallback_base = base.empty() ? "/tmp" : base;
}

std::string runtime_dir() {
    if (const char* v = base::env_nonempty("VEYLA_RUNTIME_DIR")) return v;
    if (const char* v = base::env_nonempty("XDG_RUNTIME_DIR")) return std::string(v) + "/veyla";
    return private_runtime_fallback();
}

std::string config_path() {
    return config_dir() + "/config.ini";
}

std::string contacts_path() {
    return data_dir() + "/contacts.vcf";
}

std::string calendar_path() {
    return data_dir() + "/calendar.ics";
}

std::string pid_path() {
    return runtime_dir() + "/veylad.pid";
}

std::string socket_path() {
    return runtime_dir() + "/veylad.sock";
}

std::string fired_state_path() {
    return runtime_dir() + "/fired_state.tsv";
}

}  // namespace veyla
