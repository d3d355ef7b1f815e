/*
 * Converts between unit-range double channels and a packed 0xAARRGGBB word, so that each colour
 * these functions return carries both forms.
 */
#include "tovui/tovui.h"

#include <algorithm>

namespace {
// Rounds to the nearest byte, so 0.5 gives 128 and 1.0 gives 255; callers clamp the value first.
uint32_t channel_byte(double c) { return static_cast<uint32_t>(c * 255.0 + 0.5); }
}  // namespace

extern "C" tovui_color tovui_color_rgba(double r, double g, double b, double a) {
    tovui_color c;
    c.r = std::clamp(r, 0.0, 1.0);
    c.g = std::clamp(g, 0.0, 1.0);
    c.b = std::clamp(b, 0.0, 1.0);
    c.a = std::clamp(a, 0.0, 1.0);
    c.argb = channel_byte(c.a) << 24 | channel_byte(c.r) << 16 | channel_byte(c.g) << 8 | channel_byte(c.b);
    return c;
}

extern "C" tovui_color tovui_color_from_argb(uint32_t argb) {
    tovui_color c;
    c.a = ((argb >> 24) & 0xff) / 255.0;
    c.r = ((argb >> 16) & 0xff) / 255.0;
    c.g = ((argb >> 8) & 0xff) / 255.0;
    c.b = (argb & 0xff) / 255.0;
    c.argb = argb;
    return c;
}
