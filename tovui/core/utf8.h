// UTF-8 helpers shared by the widgets, the key decoder and the clipboard.
#ifndef TOVUI_CORE_UTF8_H
#define TOVUI_CORE_UTF8_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovui {

// Appends the UTF-8 form of a code point; invalid ones (surrogates, > 0x10ffff) append nothing.
// Cutting at a character boundary is base::utf8_prefix_length.
void utf8_append(std::string& out, uint32_t cp);
// Number of characters (lead bytes) in s.
size_t utf8_count(std::string_view s);
// Latin-1 bytes to UTF-8.
std::string latin1_to_utf8(std::string_view s);

}  // namespace tovui

#endif
