// printf of a translated message into a string of at most `max_bytes`
// bytes. The toolkit hands out a translation only when its conversions
// match its message id's, so the translated text is safe as the format.
#ifndef VEYLA_DAEMON_TEXT_FORMAT_H
#define VEYLA_DAEMON_TEXT_FORMAT_H

#include <cstddef>
#include <algorithm>
#include <cstdio>
#include <string>

namespace veyla {

template <typename... Args>
std::string format_message(size_t max_bytes, const char* translated_format, Args... args) {
    std::string out(max_bytes + 1, '\0');
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    int n = std::snprintf(out.data(), out.size(), translated_format, args...);
#pragma GCC diagnostic pop
    out.resize(n < 0 ? 0 : std::min(static_cast<size_t>(n), max_bytes));
    return out;
}

}  // namespace veyla

#endif
