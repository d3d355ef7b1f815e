// snprintf of a translated label into at most 63 bytes. The toolkit hands
// out a translation only when its conversions match its message id's, so
// the translated text is safe to use as the format.
#ifndef VEYLA_LIB_LABEL_FORMAT_H
#define VEYLA_LIB_LABEL_FORMAT_H

#include <cstdio>
#include <string>

namespace veyla {

template <typename... Args>
std::string format_label(const char* translated_format, Args... args) {
    char buf[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    std::snprintf(buf, sizeof buf, translated_format, args...);
#pragma GCC diagnostic pop
    return buf;
}

}  // namespace veyla

#endif
