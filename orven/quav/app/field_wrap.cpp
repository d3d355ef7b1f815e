/*
 * Wraps a line of fields to a width. A text that fits comes back whole. Otherwise split cuts it at
 * runs of two or more spaces, and fill packs the pieces greedily; any line that is still too wide
 * is packed again at single spaces.
 */
#include "orven/quav/app/field_wrap.h"

namespace quav {

namespace {

// Pieces of `text` between runs of at least `min_run` spaces, each with the
// run before it.
struct piece {
    std::string gap, text;
};

// Each piece keeps the run before it. For "a  b c   d" with min_run 2, the pieces are ("", "a"),
// ("  ", "b c") and ("   ", "d"). Runs shorter than min_run stay inside a piece.
std::vector<piece> split(const std::string& text, size_t min_run) {
    std::vector<piece> out;
    std::string gap;
    size_t start = 0, i = 0;
    auto add = [&](size_t end) {
        // Leading or trailing runs give empty spans, which add skips, so trailing spaces are
        // dropped.
        if (end > start) out.push_back({gap, text.substr(start, end - start)});
    };
    while (i < text.size()) {
        if (text[i] != ' ') {
            ++i;
            continue;
        }
        size_t j = text.find_first_not_of(' ', i);
        if (j == std::string::npos) j = text.size();
        if (j - i >= min_run) {
            add(i);
            gap = text.substr(i, j - i);
            start = j;
        }
        i = j;
    }
    add(text.size());
    return out;
}

void fill(const std::string& text, size_t min_run, int width,
          const std::function<int(const std::string&)>& measure, std::vector<std::string>& lines) {
    std::string line;
    auto flush = [&] {
        if (line.empty()) return;
        // A field too wide alone breaks again at its single spaces.
        if (min_run > 1 && measure(line) > width) fill(line, 1, width, measure, lines);
        else lines.push_back(line);
        line.clear();
    };
    for (const piece& p : split(text, min_run)) {
        if (!line.empty() && measure(line + p.gap + p.text) <= width) {
            line += p.gap + p.text;
            continue;
        }
        flush();
        // A piece that starts a new line drops its gap, so the spaces at a break vanish.
        line = p.text;
    }
    flush();
}

}  // namespace

std::vector<std::string> wrap_fields(const std::string& text, int width,
                                     const std::function<int(const std::string&)>& measure) {
    std::vector<std::string> lines;
    if (measure(text) <= width) {
        lines.push_back(text);
        return lines;
    }
    fill(text, 2, width, measure, lines);
    return lines;
}

}  // namespace quav
