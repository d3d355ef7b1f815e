// The organizer's directories and fixed file paths, read afresh from the
// environment on every call (VEYLA_* first, then XDG_*, then $HOME or /tmp).
#ifndef VEYLA_LIB_PATHS_H
#define VEYLA_LIB_PATHS_H

#include <string>

namespace veyla {

std::string config_dir();   // $VEYLA_CONFIG_DIR | $XDG_CONFIG_HOME/veyla | home/.config/veyla
std::string data_dir();     // $VEYLA_DATA_DIR | $XDG_DATA_HOME/veyla | home/.local/share/veyla
std::string notes_dir();    // $VEYLA_NOTES_DIR | data_dir()/notes
std::string runtime_dir();  // $VEYLA_RUNTIME_DIR | $XDG_RUNTIME_DIR/veyla | /tmp/veyla-UID

std::string config_path();       // config_dir()/config.ini
std::string contacts_path();     // data_dir()/contacts.vcf
std::string calendar_path();     // data_dir()/calendar.ics
std::string pid_path();          // runtime_dir()/veylad.pid
std::string socket_path();       // runtime_dir()/veylad.sock
std::string fired_state_path();  // runtime_dir()/fired_state.tsv

// "/tmp/veyla-" + real uid: the fallback runtime directory, kept private.
std::string private_runtime_fallback();

// Only for tests: puts the fallback runtime directory under `base` instead
// of "/tmp" ("" restores "/tmp").
void set_runtime_fallback_base_for_tests(const std::string& base);

}  // namespace veyla

#endif
