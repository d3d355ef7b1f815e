/*
 * Reduces a printf format to a text naming the argument types its conversions consume, so a
 * translation can be checked against its message id before it is used as a format.
 * format_signature walks every % directive once: it skips flags, records an int for each star
 * width or precision, and records the conversion's type with its length modifiers. It then lists
 * the types in order, or by position when the format uses "N$". Anything %n, mixed, gapped or
 * conflicting becomes "!". formats_compatible compares the two signatures.
 */
#include "tovui/i18n/format_check.h"

#include <cctype>
#include <map>
#include <vector>

namespace tovui {

namespace {

struct Arg {
    int position;  // 1-based explicit position, or 0
    std::string type;
};

int read_number(std::string_view s, size_t& i) {
    int v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        // Digits past the cap are still consumed but no longer added, so a long run of digits
        // cannot overflow int.
        if (v < 100000) v = v * 10 + (s[i] - '0');
        ++i;
    }
    return v;
}

// Optional "N$" at i: returns N (0 when absent) and moves past it.
int read_position(std::string_view s, size_t& i) {
    size_t j = i;
    int v = read_number(s, j);
    // Only a positive number directly followed by '$' counts. Otherwise i stays put, so the digits
    // are read again as a width: "%5d" gives 0 and leaves i at '5'.
    if (j > i && j < s.size() && s[j] == '$' && v > 0) {
        i = j + 1;
        return v;
    }
    return 0;
}

}  // namespace

std::string format_signature(std::string_view s) {
    std::vector<Arg> args;
    bool bad = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') continue;
        ++i;
        if (i >= s.size()) {
            args.push_back({0, "?end"});
            break;
        }
        if (s[i] == '%') continue;
        int pos = read_position(s, i);
        while (i < s.size() && std::string_view("-+ #0'I").find(s[i]) != std::string_view::npos) ++i;
        // Width and precision may themselves take int arguments.
        for (int part = 0; part < 2; ++part) {
            if (part == 1) {
                if (i < s.size() && s[i] == '.') ++i;
                else break;
            }
            if (i < s.size() && s[i] == '*') {
                ++i;
                int star_pos = read_position(s, i);
                // A star width or precision consumes an int argument, which may have its own "N$"
                // position.
                args.push_back({star_pos, "i"});
            } else {
                read_number(s, i);
            }
        }
        std::string length;
        while (i < s.size() && std::string_view("hlLqjzZt").find(s[i]) != std::string_view::npos) length += s[i++];
        if (i >= s.size()) {
            args.push_back({pos, "?end"});
            break;
        }
        char conv = s[i];
        std::string type;
        switch (conv) {
        case 'd': case 'i': type = "i"; break;
        case 'u': case 'o': case 'x': case 'X': type = "u"; break;
        // With any length modifier, %c and %s become the wide types C and S, and the modifier is
        // dropped, so "%ls" matches "%S".
        case 'c': type = length.empty() ? "c" : "C"; length.clear(); break;
        case 's': type = length.empty() ? "s" : "S"; length.clear(); break;
        case 'C': type = "C"; break;
        case 'S': type = "S"; break;
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': type = "f"; break;
        case 'p': type = "p"; break;
        // %m prints the errno text and takes no argument, so nothing is recorded.
        case 'm': continue;  // consumes no argument
        case 'n': bad = true; type = "n"; break;
        // An unknown conversion is kept as '?' plus its letter, so it matches only the same
        // letter.
        default: type = std::string("?") + conv; break;
        }
        args.push_back({pos, length + type});
    }
    if (bad) return "!";
    bool any_pos = false, any_plain = false;
    for (const auto& a : args) (a.position ? any_pos : any_plain) = true;
    std::string out;
    if (!any_pos) {
        for (const auto& a : args) out += a.type + ",";
        return out;
    }
    if (any_plain) return "!";
    std::map<int, std::string> by_pos;
    for (const auto& a : args) {
        auto [it, fresh] = by_pos.emplace(a.position, a.type);
        if (!fresh && it->second != a.type) return "!";
    }
    int expect = 1;
    for (const auto& [p, t] : by_pos) {
        // Positions must run 1, 2, 3 without gaps, and a repeated position must keep its type:
        // "%2$s %1$d" gives "i,s," while "%1$d %3$s" gives "!".
        if (p != expect++) return "!";
        out += t + ",";
    }
    return out;
}

bool formats_compatible(std::string_view msgid, std::string_view translation) {
    std::string t = format_signature(translation);
    // Checking t for "!" first means two formats that both fail never count as compatible.
    return t != "!" && t == format_signature(msgid);
}

}  // namespace tovui
