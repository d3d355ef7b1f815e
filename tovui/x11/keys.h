// Turns a key press (keysym from XLookupString and its Latin-1 bytes) into
// the text a program may insert.
#ifndef TOVUI_X11_KEYS_H
#define TOVUI_X11_KEYS_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tovui {

// UTF-8 text of the key: empty for control characters and whenever Control is held.
std::string key_text(uint32_t keysym, uint32_t state, std::string_view lookup_bytes);

}  // namespace tovui

#endif
