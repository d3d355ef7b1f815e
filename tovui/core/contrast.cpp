// Readable text: the contrast ratio of two colours (relative luminance of
// sRGB) and the ink nearest to the intended one that reaches a given ratio.
#include "tovui/tovui.h"

#include <cmath>
#include <initializer_list>

namespace {

// A mended ink aims this far past the bound, so that a fill drawn one 8-bit
// step off (a blend, a translucent layer) still leaves it readable.
constexpr double kMargin = 0.1;

double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double relative_luminance(tovui_color c) {
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The colour with exactly the 8-bit channels its argb names: cairo draws
// the doubles, and the renderer cuts their 16-bit form to 8 bits, which can
// land a step above the rounded byte.
tovui_color on_bytes(tovui_color c) {
    tovui_color out = tovui_color_from_argb(c.argb);
    out.a = c.a;
    return out;
}

tovui_color toward(tovui_color ink, double target, double t) {
    return on_bytes(tovui_color_rgba(ink.r + (target - ink.r) * t, ink.g + (target - ink.g) * t,
                                     ink.b + (target - ink.b) * t, ink.a));
}

// The smallest step from ink towards black (0) or white (1) that reaches
// min_ratio on fill; false when even the end of the way does not.
bool reach(tovui_color ink, tovui_color fill, double target, double min_ratio, tovui_color& out) {
    if (tovui_contrast_ratio(toward(ink, target, 1.0), fill) < min_ratio) return false;
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 24; ++i) {
        double mid = (lo + hi) / 2;
        (tovui_contrast_ratio(toward(ink, target, mid), fill) >= min_ratio ? hi : lo) = mid;
    }
    out = toward(ink, target, hi);
    // Rounding to bytes may land just below the ratio.
    while (tovui_contrast_ratio(out, fill) < min_ratio && hi < 1.0) out = toward(ink, target, hi = std::fmin(1.0, hi + 1.0 / 255));
    return true;
}

}  // namespace

extern "C" double tovui_contrast_ratio(tovui_color a, tovui_color b) {
    double la = relative_luminance(tovui_color_from_argb(a.argb)), lb = relative_luminance(tovui_color_from_argb(b.argb));
    return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

extern "C" double tovui_min_contrast(int px, bool bold) {
    // 18 pt, or 14 pt bold, at 96 dpi.
    return px >= 24 || (bold && px * 3 >= 56) ? 3.0 : 4.5;
}

extern "C" tovui_color tovui_readable_ink(tovui_color ink, tovui_color fill, double min_ratio) {
    if (tovui_contrast_ratio(ink, fill) >= min_ratio) return on_bytes(ink);
    // Away from the fill first: a dark ink on a light fill gets darker.
    double first = relative_luminance(fill) > relative_luminance(ink) ? 0.0 : 1.0;
    tovui_color out;
    for (double target : {first, 1.0 - first})
        if (reach(ink, fill, target, min_ratio + kMargin, out) || reach(ink, fill, target, min_ratio, out)) return out;
    tovui_color black = tovui_color_rgba(0, 0, 0, ink.a), white = tovui_color_rgba(1, 1, 1, ink.a);
    return tovui_contrast_ratio(black, fill) > tovui_contrast_ratio(white, fill) ? black : white;
}
