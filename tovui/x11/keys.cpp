/*
 * Maps an X keysym to the UTF-8 text it inserts. Latin-1 keysyms stand for themselves, keysyms
 * offset by 0x01000000 carry a code point (0x01000100 gives U+0100), and the Euro sign is matched
 * directly. Anything else uses XLookupString's Latin-1 bytes. Control characters, DEL and C1 codes
 * give empty text.
 */
#include "tovui/x11/keys.h"

#include "tovui/core/utf8.h"
#include "tovui/tovui.h"

namespace tovui {

std::string key_text(uint32_t keysym, uint32_t state, std::string_view lookup_bytes) {
    std::string out;
    if (state & TOVUI_MOD_CONTROL) return out;
    uint32_t cp = 0;
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) {
        cp = keysym;
    } else if (keysym >= 0x01000100 && keysym <= 0x0110ffff) {
        cp = keysym - 0x01000000;
    } else if (keysym == 0x20ac) {  // EuroSign
        cp = 0x20ac;
    } else {
        // Keypad digits and the like: XLookupString's Latin-1 bytes.
        for (unsigned char c : lookup_bytes) {
            if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) return {};
        }
        return latin1_to_utf8(lookup_bytes);
    }
    if (cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp < 0xa0)) return out;
    utf8_append(out, cp);
    return out;
}

}  // namespace tovui
