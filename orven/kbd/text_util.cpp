/*
 * Small text helpers for the keyboard code: trimming, splitting on a character, splitting into
 * lines, reading a whole file, cutting UTF-8 to a byte limit and matching a key at the start of a
 * line.
 */
#include "orven/kbd/text_util.h"

#include "base/files.h"

namespace kbd {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Returns a view into the caller's text, so that text must outlive the result.
std::string_view trim_view(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The view is copied into a new string before the assignment, since it points into text itself.
void orven_kbd_trim(std::string& text) { text = std::string(trim_view(text)); }

// Empty pieces are kept: "a,,b" gives "a", "", "b", and empty text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t pos = text.find(sep, start);
        if (pos == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

// Each line keeps its '\n', and a final line without one is still returned; empty text gives no
// lines.
std::vector<std::string_view> lines_with_ends(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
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

// max counts bytes. For example, "aé" (bytes 61 C3 A9) cut to 2 lands on the continuation byte A9
// and steps back to 1, giving "a".
std::string cut_utf8(std::string_view text, size_t max) {
    if (text.size() <= max) return std::string(text);
    size_t end = max;
    // Step back over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

// The key must be followed by '=', a space or a tab, so key "key" matches "key=1" but neither
// "keyboard=1" nor a bare "key".
bool starts_with_key(std::string_view line, std::string_view key) {
    if (line.substr(0, key.size()) != key || line.size() == key.size()) return false;
    const char next = line[key.size()];
    return next == '=' || next == ' ' || next == '\t';
}

}  // namespace kbd
