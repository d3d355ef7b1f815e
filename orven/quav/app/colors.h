// Colour rules of the window: mixing, and the ink of labels on filled areas.
#ifndef ORVEN_QUAV_APP_COLORS_H
#define ORVEN_QUAV_APP_COLORS_H

#include "tovui/tovui.h"

namespace quav {

tovui_color blend_color(tovui_color a, tovui_color b, double t);
// A text colour for labels on `fill`: dark or light from the theme, made
// readable where the palette falls short, for the smallest text on it.
tovui_color contrast_ink(const tovui_theme_data* theme, tovui_color fill);

}  // namespace quav

#endif
