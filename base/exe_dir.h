// Where the running program lives. The files installed with a program are
// found relative to it, so an install under any prefix finds its own.
#ifndef BASE_EXE_DIR_H
#define BASE_EXE_DIR_H

#include <string>

namespace base {

// The running program's file: the target of the link /proc/self/exe, read
// anew on every call; empty when the link cannot be read.
std::string exe_path();

// The directory of the running program: all before the last '/' of
// exe_path() ("/" when that is the first byte); empty when the link cannot
// be read or its target holds no '/'.
std::string exe_dir();

}  // namespace base

#endif
