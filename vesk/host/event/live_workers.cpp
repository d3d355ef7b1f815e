// The exit hook for worker threads that outlive their loop or their program.
#include "vesk/host/event/live_workers.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>

namespace vesk {

namespace {

// Both trivially destructible, so they stay usable during exit.
std::atomic<long> running_workers{0};
std::atomic<bool> hook_installed{false};

// on_exit rather than atexit: the hook needs the exit status.
void end_without_static_teardown(int status, void*) {
    if (running_workers.load() == 0) return;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace

void live_worker_started() {
    bool expected = false;
    if (hook_installed.compare_exchange_strong(expected, true)) {
        ::on_exit(end_without_static_teardown, nullptr);
    }
    running_workers.fetch_add(1);
}

void live_worker_finished() { running_workers.fetch_sub(1); }

}  // namespace vesk
