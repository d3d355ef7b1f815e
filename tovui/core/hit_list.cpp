/*
 * Tests points against the hit list, checking the newest region first.
 */
#include "tovui/core/hit_list.h"

namespace tovui {

// The rectangle is half-open, so its right and bottom edges are outside; widening to 64 bits keeps
// x + w from overflowing.
bool rect_contains(const tovui_rect& r, int x, int y) {
    return x >= r.x && y >= r.y && static_cast<int64_t>(x) < static_cast<int64_t>(r.x) + r.w &&
           static_cast<int64_t>(y) < static_cast<int64_t>(r.y) + r.h;
}

const tovui_hit* HitList::test(int x, int y) const {
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it)
        if (rect_contains(it->rect, x, y)) return &*it;
    return nullptr;
}

}  // namespace tovui
