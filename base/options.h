// Command lines of the desktop programs, read alike: an option's value as
// the next argument or after '=', and one wording for an argument a program
// passes over. Such an argument never stops the program (launchers and
// scripts pass what they like); a line on standard error names it, so that a
// mistyped option is not silent.
#ifndef BASE_OPTIONS_H
#define BASE_OPTIONS_H

#include <string>
#include <string_view>

namespace base {

enum class OptionValue { absent, found, missing };

// Whether argv[i] is the option `name` taking a value, written "NAME VALUE"
// or "NAME=VALUE". found: `value` is set and i moved past a separate value.
// missing: NAME is the last argument.
OptionValue option_value(int argc, char** argv, int& i, std::string_view name, const char*& value);

// Whether the argument is written as an option (it starts with '-').
inline bool looks_like_option(std::string_view arg) { return !arg.empty() && arg.front() == '-'; }

// "PROGRAM: ignoring unknown option 'ARG'" for an argument written as an
// option, else "PROGRAM: ignoring argument 'ARG'"; with its line end.
std::string ignored_argument_line(std::string_view program, std::string_view arg);
// "PROGRAM: NAME has no WHAT; ignoring it", with its line end.
std::string missing_value_line(std::string_view program, std::string_view name, std::string_view what);

// Writes such a line to standard error.
void warn(std::string_view line);

}  // namespace base

#endif
