// How close the calling thread is to the end of its native stack. Nested run
// loops recurse natively, so they check this before going deeper.
#pragma once

#include <cstddef>

namespace vesk {

// margin: bytes that must remain beyond the usual reserve.
bool native_stack_exhausted(size_t margin = 0);

}  // namespace vesk
