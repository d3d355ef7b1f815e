// How close the calling thread is to the end of its native stack. Nested run
// loops recurse natively, so they check this before going deeper.
#pragma once

namespace vesk {

bool native_stack_exhausted();

}  // namespace vesk
