/*
 * Picks fields out of the NUL-separated rules names data and filters its option list. Each field
 * comes back as a view into the caller's data. The kept options are joined back with ','.
 */
#include "orven/kbd/core/rules_names.h"

#include <algorithm>
#include <vector>

#include "orven/kbd/core/text_util.h"

namespace kbd {
namespace {

bool option_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':';
}

bool option_worth_keeping(std::string_view piece) {
    if (piece.empty() || piece.substr(0, 4) == "grp:" || piece.find("..") != std::string_view::npos) return false;
    return std::all_of(piece.begin(), piece.end(), option_char);
}

}  // namespace

std::optional<std::string_view> orven_kbd_rules_field(std::string_view data, int n) {
    if (data.empty() || n < 0) return std::nullopt;
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const size_t nul = data.find('\0', start);
        // A NUL that is the data's last byte means field n would begin past the end, so it counts
        // as absent: for "a\0" and n = 1, nul + 1 equals the size and the result is nothing.
        if (nul == std::string_view::npos || nul + 1 == data.size()) return std::nullopt;
        start = nul + 1;
    }
    const size_t end = data.find('\0', start);
    // The last field need not end in a NUL; it then runs to the end of the data.
    return data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string kept_xkb_options(std::string_view options) {
    constexpr size_t remembered_max = 32;
    constexpr size_t joined_max = 255;
    std::vector<std::string_view> kept;
    std::string joined;
    for (std::string_view piece : split(options, ',')) {
        // The length check runs before trimming, so a piece longer than 63 characters is dropped
        // even if its trimmed text would fit.
        if (piece.size() > 63) continue;
        piece = base::trim(piece, line_blanks);
        if (!option_worth_keeping(piece)) continue;
        // Each option is kept once; a later copy of one already kept is skipped.
        if (std::find(kept.begin(), kept.end(), piece) != kept.end()) continue;
        const size_t grown = joined.size() + (joined.empty() ? 0 : 1) + piece.size();
        // A piece that would push the joined text past 255 characters is skipped, but a later,
        // shorter piece may still fit.
        if (grown > joined_max) continue;
        if (kept.size() < remembered_max) kept.push_back(piece);
        if (!joined.empty()) joined += ',';
        joined += piece;
    }
    return joined;
}

}  // namespace kbd
