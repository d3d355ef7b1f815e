/*
 * Parses "NAME VALUE" and "NAME=VALUE" options and words the warnings for arguments a program
 * skips.
 */
#include "base/options.h"

#include <cstdio>

namespace base {

OptionValue option_value(int argc, char** argv, int& i, std::string_view name, const char*& value) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, name.size()) != name) return OptionValue::absent;
    if (arg.size() == name.size()) {
        if (i + 1 >= argc) return OptionValue::missing;
        value = argv[++i];
        return OptionValue::found;
    }
    // A longer word that shares the prefix, such as "--sizes" for "--size", is not this option.
    if (arg[name.size()] != '=') return OptionValue::absent;
    // The value points into argv itself, just past the '='; "--size=" gives an empty value rather
    // than missing.
    value = argv[i] + name.size() + 1;
    return OptionValue::found;
}

std::string ignored_argument_line(std::string_view program, std::string_view arg) {
    const std::string_view what = looks_like_option(arg) ? ": ignoring unknown option '" : ": ignoring argument '";
    return std::string(program).append(what).append(arg).append("'\n");
}

std::string missing_value_line(std::string_view program, std::string_view name, std::string_view what) {
    return std::string(program).append(": ").append(name).append(" has no ").append(what).append("; ignoring it\n");
}

void warn(std::string_view line) { std::fwrite(line.data(), 1, line.size(), stderr); }

}  // namespace base
