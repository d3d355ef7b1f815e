// Repetition of strings and Q-forms. The total size is checked before
// anything is allocated: a count such as 2^62 times a four-byte string wraps
// a size_t to a small number, which would reserve little and then append for
// ever, and a size that does fit may still be more than memory holds.
#include "vesk/core/repeat.h"

#include <string>

#include "vesk/core/size_limit.h"

namespace vesk {

namespace {

constexpr const char* kTooLarge = "* repeat result too large";

}  // namespace

Value string_repeat(std::string_view s, int64_t n) {
    if (n <= 0 || s.empty()) return std::string();
    std::string out;
    sized_allocation(static_cast<uint64_t>(n), s.size(), kTooLarge,
                     [&] { out.reserve(s.size() * static_cast<size_t>(n)); });
    for (int64_t k = 0; k < n; ++k) out.append(s);
    return out;
}

Value qform_repeat(const QForm& q, int64_t n) {
    if (n <= 0 || q.empty()) return QForm{};
    ValueVector out;
    sized_allocation(static_cast<uint64_t>(n), q.length * sizeof(Value), kTooLarge,
                     [&] { out.reserve(q.length * static_cast<size_t>(n)); });
    for (int64_t k = 0; k < n; ++k) out.insert(out.end(), q.begin(), q.end());
    return QForm::from_vector(std::move(out));
}

}  // namespace vesk
