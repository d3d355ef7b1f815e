/*
 * Small text helpers. The vectors of views they return point into the caller's text, which must
 * outlive them.
 */
#include "orven/kbd/core/text_util.h"

#include "base/files.h"

namespace kbd {

std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t pos = text.find(sep, start);
        if (pos == std::string_view::npos) {
            // Empty and trailing pieces count: "a,,b" gives "a", "", "b"; "a," gives "a", ""; and
            // "" gives one empty piece.
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::vector<std::string_view> lines_with_ends(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    // Empty text yields no lines at all, unlike split.
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
        // The '\n' stays in its line, so joining the lines rebuilds the text exactly.
        const size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::optional<std::string> read_file(const std::string& path) {
    std::string data;
    if (!base::read_regular_file(path, data)) return std::nullopt;
    return data;
}

bool starts_with_key(std::string_view line, std::string_view key) {
    // The line must be longer than the key: "Key" alone fails, and "Keyboard=1" does not match the
    // key "Key" because 'b' follows it.
    if (line.substr(0, key.size()) != key || line.size() == key.size()) return false;
    const char next = line[key.size()];
    return next == '=' || next == ' ' || next == '\t';
}

}  // namespace kbd
