// The growable list of clickable regions of one frame; the last added wins.
#ifndef TOVUI_CORE_HIT_LIST_H
#define TOVUI_CORE_HIT_LIST_H

#include "tovui/tovui.h"

#include <vector>

namespace tovui {

class HitList {
public:
    void add(tovui_rect rect, int kind, int index) { hits_.push_back({rect, kind, index}); }
    const tovui_hit* test(int x, int y) const;
    void clear() { hits_.clear(); }
    // Drops the hits added after the list had n of them.
    void truncate(size_t n) {
        if (n < hits_.size()) hits_.resize(n);
    }
    size_t size() const { return hits_.size(); }

private:
    std::vector<tovui_hit> hits_;
};

bool rect_contains(const tovui_rect& r, int x, int y);

}  // namespace tovui

#endif
