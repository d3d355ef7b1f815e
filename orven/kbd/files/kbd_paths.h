// Where the keyboard manager finds and keeps its files.
#ifndef ORVEN_KBD_FILES_KBD_PATHS_H
#define ORVEN_KBD_FILES_KBD_PATHS_H

#include <string>

namespace kbd {

// A file of the suite configuration directory ("keyboard.conf",
// "kbd.env"); empty when the path would be longer than 575 characters.
std::string suite_config_file(const char* name);

// fcitx5's configuration directory; empty when longer than 511 characters.
std::string fcitx5_config_dir();

// The user's fcitx5 input-method directory.
std::string fcitx5_user_im_dir();

// A fixed system path ("/usr/share/..."). Tests point every such path
// into a fixture tree with ORVEN_KBD_TEST_ROOT; nothing else sets it.
std::string system_path(const char* absolute);

}  // namespace kbd

#endif
