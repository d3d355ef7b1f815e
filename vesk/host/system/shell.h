// Running shell commands for hseval and hscap, and the one rule that turns a
// wait status into the integer Vesk programs see.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk {

// The exit code (0..255), 128 + the signal that ended the command, or -1
// when the call itself failed (wait_status -1) or the status is anything else.
int64_t shell_status(int wait_status);

// Runs cmd through /bin/sh as system() does; the command shares our
// standard streams.
int64_t run_shell_command(std::string_view cmd);

struct CapturedCommand {
    std::string output;
    int64_t status = -1;
};

// Runs cmd with its standard output in a pipe and returns every byte it
// wrote. "failed to spawn command: " + cmd when the pipe or process cannot
// be made.
CapturedCommand capture_shell_command(std::string_view cmd);

}  // namespace vesk
