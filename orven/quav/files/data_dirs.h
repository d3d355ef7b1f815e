// Where the calculator keeps its state and finds its programs.
#ifndef ORVEN_QUAV_FILES_DATA_DIRS_H
#define ORVEN_QUAV_FILES_DATA_DIRS_H

#include <string>

namespace quav {

// $XDG_DATA_HOME/orven/quav, else <home>/.local/share/orven/quav. Not created.
std::string orven_quav_user_dir();

// The first existing of $ORVEN_PREFIX/share/orven/quav, share/orven/quav
// beside the program's bin directory, /usr/share/orven/quav,
// /usr/local/share/orven/quav, ./data/quav; empty when none exists.
std::string orven_quav_system_dir();

}  // namespace quav

#endif
