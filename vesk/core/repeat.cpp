// Repetition of strings and Q-forms. The total size is computed with an
// overflow check: a count such as 2^62 times a four-byte string wraps a
// size_t to a small number, which would reserve little and then append for
// ever. Such a request is a language error raised before any allocation.
#include "vesk/core/repeat.h"

#include <string>

#include "vesk/core/error.h"

namespace vesk {

namespace {

size_t repeat_size(size_t unit, int64_t n, size_t max_size) {
    size_t total = 0;
    if (__builtin_mul_overflow(unit, static_cast<uint64_t>(n), &total) || total > max_size)
        throw VeskError("* repeat result too large");
    return total;
}

}  // namespace

Value string_repeat(std::string_view s, int64_t n) {
    if (n <= 0 || s.empty()) return std::string();
    std::string out;
    out.reserve(repeat_size(s.size(), n, out.max_size()));
    for (int64_t k = 0; k < n; ++k) out.append(s);
    return out;
}

Value qform_repeat(const QForm& q, int64_t n) {
    if (n <= 0 || q.empty()) return QForm{};
    ValueVector out;
    out.reserve(repeat_size(q.length, n, out.max_size()));
    for (int64_t k = 0; k < n; ++k) out.insert(out.end(), q.begin(), q.end());
    return QForm::from_vector(std::move(out));
}

}  // namespace vesk
