// The per-VM event loop: queued tasks, timers on a timerfd, descriptor
// watches and background jobs, all multiplexed over one epoll descriptor.
// Nothing runs by itself; work happens only inside step() and run(), on the
// thread of the VM that owns the loop. The only thing other threads touch is
// the AsyncBridge, under its mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vesk/core/value.h"

namespace vesk {

class VM;

class EventLoop {
public:
    // The bits of a watch's mode, and of the readiness its callback gets,
    // which adds kWatchHangup for an error or hang-up on the descriptor.
    static constexpr int kWatchRead = 1;
    static constexpr int kWatchWrite = 2;
    static constexpr int kWatchHangup = 4;

    struct Task {
        uint64_t id = 0;
        Value callable;
    };
    struct Timer {
        uint64_t id = 0;
        int64_t due_ns = 0;  // steady clock
        int64_t interval_ms = 0;
        bool repeat = false;
        Value callable;
    };
    struct FdWatch {
        uint64_t id = 0;
        int fd = -1;
        int mode = 0;  // kWatchRead, kWatchWrite or both
        Value callable;
        // The handle the descriptor came from, if any, kept open by the watch.
        HandlePtr handle;
    };
    struct BgResult {
        uint64_t id = 0;
        bool ok = true;
        Value value;
    };
    struct Worker {
        uint64_t id = 0;
        std::shared_ptr<std::atomic<bool>> done;
        std::thread thread;
    };
    // The channel from worker threads back to the loop. Shared with every
    // worker so that it outlives the loop while detached workers finish.
    struct AsyncBridge {
        std::mutex mutex;
        bool alive = true;
        int wake_fd = -1;
        std::vector<BgResult> results;
        std::unordered_set<uint64_t> cancelled;
    };

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    uint64_t post(Value callable);
    uint64_t add_timer(int64_t ms, bool repeat, Value callable);
    uint64_t watch_fd(int fd, int mode, Value callable, HandlePtr handle = nullptr);
    // Drops every watch on fd, which is about to be closed.
    void forget_fd(int fd);
    uint64_t spawn_bg(const VM& vm, const Value& task, const Value& arg, const Value& callback);
    bool cancel(uint64_t id);
    int64_t step(VM& vm, int64_t timeout_ms);
    void run(VM& vm);
    void stop();
    int wait_fd() const { return epoll_fd; }
    uint64_t pending_count() const;
    int64_t next_due_ms();
    void reap_workers();

private:
    void wake();
    void drain_wake_pipe();
    void drain_timer();
    void rearm_timer();
    void arm_timer_for(int64_t earliest);
    // recheck: also when the bits are unchanged, in case the registration
    // is of a descriptor closed since.
    void sync_fd_interest(int fd, bool recheck = false);
    void close_descriptors();
    // The parts of a step, in order.
    struct StepWork {
        std::vector<Task> tasks;
        std::vector<BgResult> results;
        std::vector<Timer> timers;
        std::vector<std::pair<FdWatch, uint32_t>> watches;
    };
    int wait_timeout(int64_t t);
    std::vector<std::pair<int, uint32_t>> wait_for_ready(int timeout);
    StepWork take_step_work(const std::vector<std::pair<int, uint32_t>>& ready);
    int64_t run_step_work(VM& vm, StepWork& work);
    void finish_step();

    uint64_t next_id = 1;
    bool stop_requested = false;
    bool running = false;
    std::vector<Task> tasks;
    std::vector<Timer> timers;
    std::vector<FdWatch> watches;
    std::unordered_map<uint64_t, Task> bg_callbacks;
    std::unordered_set<uint64_t> active_ids;
    std::vector<std::unique_ptr<Worker>> workers;
    std::shared_ptr<AsyncBridge> bridge;
    int epoll_fd = -1;
    int timer_fd = -1;
    std::unordered_map<int, uint32_t> registered_fds;
    int wake_pipe[2] = {-1, -1};
    // A byte this thread wrote is still in the wake pipe: further wakes can
    // skip the write until a step drains it.
    bool wake_pending = false;
    // The timerfd is armed for armed_due (INT64_MAX: disarmed) and nothing
    // has changed timers or read the timerfd since, so adding a later timer
    // needs neither a scan nor a re-arm.
    bool timer_armed = false;
    int64_t armed_due = INT64_MAX;
};

// A deep copy that shares no container with v, for values crossing between
// a VM and a worker thread. Handles cannot cross:
// ctx + ": cannot pass handles across worker threads".
Value copy_for_worker(const Value& v, const char* ctx);

}  // namespace vesk
