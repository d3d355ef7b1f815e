// Test helper: keeps interrupting one thread's blocking system calls with a
// signal whose handler does nothing and is installed without SA_RESTART, so
// reads, sleeps and waits of the code under test return EINTR.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <thread>

namespace vesk::testing {

class InterruptingThread {
public:
    // Interrupts the calling thread every interval_ms until destroyed; when
    // then_run is given it runs once after `rounds` signals, still
    // interrupting afterwards.
    template <class Fn>
    InterruptingThread(int rounds, Fn then_run) : target_(pthread_self()) {
        struct sigaction sa {};
        sa.sa_handler = [](int) {};
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sigaction(SIGUSR1, &sa, &old_);
        thread_ = std::thread([this, rounds, then_run] {
            for (int n = 0; !stop_.load(); ++n) {
                pthread_kill(target_, SIGUSR1);
                if (n == rounds) then_run();
                timespec pause{0, 2'000'000};
                nanosleep(&pause, nullptr);
            }
        });
    }
    InterruptingThread() : InterruptingThread(0, [] {}) {}
    ~InterruptingThread() {
        stop_.store(true);
        thread_.join();
        sigaction(SIGUSR1, &old_, nullptr);
    }
    InterruptingThread(const InterruptingThread&) = delete;
    InterruptingThread& operator=(const InterruptingThread&) = delete;

private:
    pthread_t target_;
    struct sigaction old_ {};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace vesk::testing
