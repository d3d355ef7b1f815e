// Command lines of the desktop programs, read alike: an option's value as
// the next argument or after '=', and one wording when an option is refused
// (a line naming it, then the usage, all on standard error).
#ifndef BASE_OPTIONS_H
#define BASE_OPTIONS_H

#include <string_view>

namespace base {

enum class OptionValue { absent, found, missing };

// Whether argv[i] is the option `name` taking a value, written "NAME VALUE"
// or "NAME=VALUE". found: `value` is set and i moved past a separate value.
// missing: NAME is the last argument.
OptionValue option_value(int argc, char** argv, int& i, std::string_view name, const char*& value);

// Whether the argument is written as an option (it starts with '-').
inline bool looks_like_option(std::string_view arg) { return !arg.empty() && arg.front() == '-'; }

// "PROGRAM: unknown option 'ARG'" and the usage; returns the exit status 1.
int refuse_unknown_option(std::string_view program, std::string_view arg, std::string_view usage);
// "PROGRAM: NAME requires a WHAT" and the usage; returns the exit status 1.
int refuse_missing_value(std::string_view program, std::string_view name, std::string_view what,
                         std::string_view usage);

}  // namespace base

#endif
