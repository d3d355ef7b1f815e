// Repetition of a string or a Q-form by a count, the sequence half of `*`.
// The result is sized once up front; a size that cannot be represented is
// refused before anything is allocated.
#pragma once

#include <cstdint>
#include <string_view>

#include "vesk/core/value.h"

namespace vesk {

// s repeated n times; the empty string when n <= 0 or s is empty.
Value string_repeat(std::string_view s, int64_t n);
// The elements of q's view n times over, as a new Q-form without env; the
// empty Q-form when n <= 0 or q is empty.
Value qform_repeat(const QForm& q, int64_t n);

}  // namespace vesk
