#include "vesk/core/data_names.h"

#include <algorithm>

namespace vesk {

uint32_t DataNames::add(std::string_view name) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
        texts_[index].assign(name);
    } else {
        index = static_cast<uint32_t>(texts_.size());
        texts_.emplace_back(name);
    }
    return index | kBit;
}

bool DataNames::release(uint32_t id) {
    released_.push_back(id & ~kBit);
    return released_.size() >= reuse_at_;
}

void DataNames::reuse(std::vector<uint32_t> shown, size_t frames) {
    for (uint32_t& id : shown) id &= ~kBit;
    std::sort(shown.begin(), shown.end());
    std::vector<uint32_t> kept;
    for (uint32_t index : released_) {
        if (std::binary_search(shown.begin(), shown.end(), index)) {
            kept.push_back(index);
        } else {
            texts_[index].clear();
            texts_[index].shrink_to_fit();
            free_.push_back(index);
        }
    }
    released_ = std::move(kept);
    // The frames are scanned again only after as many releases as there
    // are frames, which keeps the scans' cost per release constant.
    reuse_at_ = std::max({size_t{64}, released_.size() * 2, frames});
}

}  // namespace vesk
