// Colour rules of the window: mixing, contrast and readable text inks.
#ifndef ORVEN_QUAV_APP_COLORS_H
#define ORVEN_QUAV_APP_COLORS_H

#include "tovui/tovui.h"

namespace quav {

// The contrast every text reaches against what it is drawn on.
constexpr double kMinTextContrast = 4.5;

tovui_color blend_color(tovui_color a, tovui_color b, double t);
// Contrast ratio of two opaque colours, 1..21.
double contrast_ratio(tovui_color a, tovui_color b);
// `want` when it reaches kMinTextContrast on `fill`; otherwise `want` moved
// the least way towards black or white that does.
tovui_color readable_ink(tovui_color want, tovui_color fill);
// A text colour for labels on `fill`: dark or light from the theme, made
// readable where the palette falls short.
tovui_color contrast_ink(const tovui_theme_data* theme, tovui_color fill);

}  // namespace quav

#endif
