// The extension of Vesk source files, ".vsk". Lists of files (the command
// line, a bundle's members) take it in any letter case; `use` adds it to a
// module name unless the name already ends in it exactly.
#pragma once

#include <cctype>
#include <string_view>

namespace vesk {

enum class LetterCase { Any, Exact };

// Longer than three bytes and ending in ".vsk".
inline bool has_source_extension(std::string_view name, LetterCase letter_case) {
    constexpr std::string_view kExt = ".vsk";
    if (name.size() < kExt.size()) return false;
    const std::string_view tail = name.substr(name.size() - kExt.size());
    for (size_t k = 0; k < kExt.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(tail[k]);
        const char seen = letter_case == LetterCase::Any ? static_cast<char>(std::tolower(c)) : tail[k];
        if (seen != kExt[k]) return false;
    }
    return true;
}

}  // namespace vesk
