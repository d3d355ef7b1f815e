// Where the running program lives. The files installed with a program are
// found relative to it, so an install under any prefix finds its own.
#ifndef BASE_EXE_DIR_H
#define BASE_EXE_DIR_H

#include <string>

namespace base {

// The directory of the running program, from the link /proc/self/exe: all
// before the last '/' of its target ("/" when that is the first byte);
// empty when the link cannot be read or its target holds no '/'.
std::string exe_dir();

}  // namespace base

#endif
