// Names of the words one VM binds under names that have no process-wide id
// (names made from data at run time). They number apart from interned ids,
// with the top bit set, so that an entry and the frames running its body
// can still carry the name as four bytes; a number is reused once its
// binding is gone and no frame shows it any more, so their count follows
// the live bindings and not how many names a program ever made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

class DataNames {
public:
    static constexpr uint32_t kBit = uint32_t{1} << 31;
    static bool holds(uint32_t id) { return (id & kBit) != 0; }

    uint32_t add(std::string_view name);
    const std::string& text(uint32_t id) const { return texts_[id & ~kBit]; }
    // The binding under id is gone. True when enough such numbers have
    // gathered that the caller should name the ones frames still show
    // through reuse().
    bool release(uint32_t id);
    // Makes the released numbers reusable, but for those in shown.
    void reuse(std::vector<uint32_t> shown, size_t frames);
    // Numbers handed out and not yet reusable.
    size_t live() const { return texts_.size() - free_.size(); }

private:
    std::vector<std::string> texts_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> released_;
    size_t reuse_at_ = 64;
};

}  // namespace vesk
