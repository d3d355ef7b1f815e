#include "orven/quav/app/colors.h"

#include <algorithm>
#include <cmath>

namespace quav {

namespace {

uint32_t channel_byte(double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); }

// The colour as it is painted: channels on the 8-bit grid, argb packed.
tovui_color quantised(tovui_color c) {
    const uint32_t a = channel_byte(c.a), r = channel_byte(c.r), g = channel_byte(c.g), b = channel_byte(c.b);
    return tovui_color{r / 255.0, g / 255.0, b / 255.0, a / 255.0, a << 24 | r << 16 | g << 8 | b};
}

double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double relative_luminance(tovui_color c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The perceived brightness the dark-or-light choice of labels goes by.
double brightness(tovui_color c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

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

double contrast_ratio(tovui_color a, tovui_color b) {
    const double la = relative_luminance(a), lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

tovui_color readable_ink(tovui_color want, tovui_color fill) {
    if (contrast_ratio(quantised(want), fill) >= kMinTextContrast) return want;
    const tovui_color black{0, 0, 0, want.a, 0}, white{1, 1, 1, want.a, 0};
    // A fill that neither end reads on (none of the palettes has one) gets
    // the better end.
    tovui_color best = contrast_ratio(black, fill) > contrast_ratio(white, fill) ? black : white;
    double best_t = 2;
    for (const tovui_color& target : {black, white}) {
        if (contrast_ratio(target, fill) < kMinTextContrast) continue;
        // On the way to the target the contrast first falls, then rises: the
        // readable part is one stretch up to the end.
        double lo = 0, hi = 1;
        for (int i = 0; i < 24; ++i) {
            const double mid = (lo + hi) / 2;
            (contrast_ratio(quantised(blend_color(want, target, mid)), fill) >= kMinTextContrast ? hi : lo) = mid;
        }
        if (hi < best_t) {
            best_t = hi;
            best = blend_color(want, target, hi);
        }
    }
    return quantised(best);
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
    return readable_ink(ink, fill);
}

}  // namespace quav
