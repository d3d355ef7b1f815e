#include "orven/quav/app/colors.h"
#include "tovui/frame.h"

#include <algorithm>

namespace quav {

namespace {

// The perceived brightness the dark-or-light choice of labels goes by.
double brightness(tovui_color c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// Labels may be the smallest text: what its thin strokes need, so that every
// text on one fill takes this one ink.
const double kLabelContrast = tovui_frame::needed_ratio(0, false);

}  // namespace

tovui_color blend_color(tovui_color a, tovui_color b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    tovui_color c;
    c.r = a.r + (b.r - a.r) * t;
    c.g = a.g + (b.g - a.g) * t;
    c.b = a.b + (b.b - a.b) * t;
    c.a = a.a + (b.a - a.a) * t;
    auto ch = [](double v) { return static_cast<uint32_t>(v * 255 + 0.5); };
    c.argb = ch(c.a) << 24 | ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
    return c;
}

tovui_color contrast_ink(const tovui_theme_data* theme, tovui_color fill) {
    const tovui_color* c = theme->colors;
    tovui_color ink;
    if (brightness(fill) > 0.58) {
        tovui_color bg = c[TOVUI_BG], label = c[TOVUI_TEXT_LABEL];
        ink = brightness(label) < brightness(bg) ? label : bg;
    } else {
        tovui_color text = c[TOVUI_TEXT], on = c[TOVUI_ON_ACCENT];
        ink = brightness(text) < brightness(on) ? on : text;
    }
    return tovui_readable_ink(ink, fill, kLabelContrast);
}

}  // namespace quav
