// Process-wide count of worker threads still running, and the exit hook that
// uses it: when the program ends while workers run (normally, by an error or
// by hsexit), the static objects those threads may still use must not be
// destroyed under them, so the process then ends without running the
// remaining destructors, after flushing the standard streams.
#pragma once

namespace vesk {

// Called on the parent's thread before a worker thread is started.
void live_worker_started();
// Called by the worker thread as its very last action.
void live_worker_finished();

}  // namespace vesk
