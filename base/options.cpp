#include "base/options.h"

#include <cstdio>
#include <string>

namespace base {
namespace {

int refuse(const std::string& line, std::string_view usage) {
    std::string text = line + "\n";
    text += usage;
    std::fwrite(text.data(), 1, text.size(), stderr);
    return 1;
}

}  // namespace

OptionValue option_value(int argc, char** argv, int& i, std::string_view name, const char*& value) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, name.size()) != name) return OptionValue::absent;
    if (arg.size() == name.size()) {
        if (i + 1 >= argc) return OptionValue::missing;
        value = argv[++i];
        return OptionValue::found;
    }
    if (arg[name.size()] != '=') return OptionValue::absent;
    value = argv[i] + name.size() + 1;
    return OptionValue::found;
}

int refuse_unknown_option(std::string_view program, std::string_view arg, std::string_view usage) {
    return refuse(std::string(program) + ": unknown option '" + std::string(arg) + "'", usage);
}

int refuse_missing_value(std::string_view program, std::string_view name, std::string_view what,
                         std::string_view usage) {
    return refuse(std::string(program) + ": " + std::string(name) + " requires a " + std::string(what), usage);
}

}  // namespace base
