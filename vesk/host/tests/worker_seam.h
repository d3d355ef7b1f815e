// A seam into the background workers that only tests reach: the library
// defines it, and no header of the library declares it.
#pragma once

namespace vesk::testing {

// The next worker thread start fails as if the system had refused a new
// thread.
void refuse_next_worker_thread();

}  // namespace vesk::testing
