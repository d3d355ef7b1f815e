// The event loop proper: construction and teardown of its descriptors, the
// registration and cancellation of tasks, timers and watches, and the step
// that waits on epoll and dispatches the work it finds. Background workers
// live in workers.cpp.
#include "vesk/host/event/event_loop.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>

#include "vesk/core/error.h"
#include "vesk/core/vm.h"

namespace vesk {

namespace {

constexpr uint64_t kWakeTag = 0xFFFFFFFF00000001ULL;
constexpr uint64_t kTimerTag = 0xFFFFFFFF00000002ULL;
constexpr int64_t kNsPerMs = 1'000'000;
// Events one step takes from epoll. The watches are level-triggered: a
// descriptor left over is reported again by the next step, so a bound
// keeps one step's dispatch short without losing anything.
constexpr int kEventsPerStep = 64;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A delay far in the future must stay in the future rather than wrap
// around to a time point in the past.
int64_t due_after(int64_t now, int64_t ms) {
    if (ms > (INT64_MAX - now) / kNsPerMs) return INT64_MAX;
    return now + ms * kNsPerMs;
}

std::string errno_text(int e) { return std::strerror(e); }

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

uint32_t epoll_events_for(uint32_t bits) {
    uint32_t ev = 0;
    if (bits & EventLoop::kWatchRead) ev |= EPOLLIN;
    if (bits & EventLoop::kWatchWrite) ev |= EPOLLOUT;
    return ev;
}

// The readiness bits seen by watch callbacks.
uint32_t readiness_bits(uint32_t events) {
    uint32_t bits = 0;
    if (events & EPOLLIN) bits |= EventLoop::kWatchRead;
    if (events & EPOLLOUT) bits |= EventLoop::kWatchWrite;
    if (events & (EPOLLERR | EPOLLHUP | EPOLLRDHUP)) bits |= EventLoop::kWatchHangup;
    return bits;
}

}  // namespace

EventLoop::EventLoop() : bridge(std::make_shared<AsyncBridge>()) {
    if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
        throw VeskError("failed to create event wake pipe: " + errno_text(errno));
    }
    bridge->wake_fd = wake_pipe[1];
    // The destructor does not run for a constructor that throws, so every
    // failure below closes what exists so far.
    auto fail = [this](const char* what) {
        int e = errno;
        close_descriptors();
        throw VeskError(std::string(what) + errno_text(e));
    };
    epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_fd < 0) fail("epoll_create1 failed: ");
    timer_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timer_fd < 0) fail("timerfd_create failed: ");
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeTag;
    if (::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, wake_pipe[0], &ev) != 0) fail("epoll_ctl wake pipe failed: ");
    ev.data.u64 = kTimerTag;
    if (::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, timer_fd, &ev) != 0) fail("epoll_ctl timerfd failed: ");
}

void EventLoop::close_descriptors() {
    {
        std::lock_guard lock(bridge->mutex);
        close_fd(wake_pipe[1]);
        bridge->wake_fd = -1;
    }
    close_fd(wake_pipe[0]);
    close_fd(timer_fd);
    close_fd(epoll_fd);
}

EventLoop::~EventLoop() {
    if (bridge) {
        std::lock_guard lock(bridge->mutex);
        bridge->alive = false;
        close_fd(wake_pipe[1]);
        bridge->wake_fd = -1;
        bridge->results.clear();
    }
    // Never wait for a running job: a thread that has not delivered yet is
    // left to finish on its own and finds the bridge dead.
    for (auto& w : workers) {
        if (!w->thread.joinable()) continue;
        if (w->done->load()) {
            w->thread.join();
        } else {
            w->thread.detach();
        }
    }
    workers.clear();
    close_fd(wake_pipe[0]);
    close_fd(wake_pipe[1]);
    close_fd(timer_fd);
    close_fd(epoll_fd);
}

void EventLoop::wake() {
    if (wake_pipe[1] < 0 || wake_pending) return;
    const char byte = 1;
    ssize_t n;
    while ((n = ::write(wake_pipe[1], &byte, 1)) < 0 && errno == EINTR) {
    }
    // A full pipe holds a byte too.
    wake_pending = n == 1 || errno == EAGAIN;
}

void EventLoop::drain_wake_pipe() {
    char buf[128];
    for (;;) {
        ssize_t n = ::read(wake_pipe[0], buf, sizeof buf);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    wake_pending = false;
}

void EventLoop::drain_timer() {
    timer_armed = false;
    uint64_t expirations;
    while (::read(timer_fd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
}

void EventLoop::rearm_timer() {
    int64_t earliest = INT64_MAX;
    for (const auto& t : timers) earliest = std::min(earliest, t.due_ns);
    arm_timer_for(earliest);
}

// INT64_MAX disarms.
void EventLoop::arm_timer_for(int64_t earliest) {
    if (timer_fd < 0) return;
    itimerspec delay{};
    if (earliest != INT64_MAX) {
        int64_t now = now_ns();
        int64_t diff = now < earliest ? earliest - now : 1;
        delay.it_value.tv_sec = diff / 1'000'000'000;
        delay.it_value.tv_nsec = diff % 1'000'000'000;
    }
    ::timerfd_settime(timer_fd, 0, &delay, nullptr);
    armed_due = earliest;
    timer_armed = true;
}

void EventLoop::sync_fd_interest(int fd, bool recheck) {
    if (epoll_fd < 0 || fd < 0) return;
    uint32_t wanted = 0;
    for (const auto& w : watches) {
        if (w.fd == fd) wanted |= static_cast<uint32_t>(w.mode);
    }
    epoll_event ev{};
    ev.events = epoll_events_for(wanted);
    ev.data.u64 = static_cast<uint32_t>(fd);
    auto it = registered_fds.find(fd);
    if (it != registered_fds.end()) {
        if (wanted == 0) {
            ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, fd, nullptr);
            registered_fds.erase(it);
        } else if (wanted != it->second || recheck) {
            if (::epoll_ctl(epoll_fd, EPOLL_CTL_MOD, fd, &ev) != 0) {
                // The descriptor registered was closed and the number now
                // names another file, which epoll does not know yet.
                const int mod_error = errno;
                if (mod_error != ENOENT || ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &ev) != 0) {
                    throw VeskError("evfd epoll_ctl MOD failed on fd " + std::to_string(fd) + ": " +
                                    errno_text(mod_error));
                }
            }
            it->second = wanted;
        }
        return;
    }
    if (wanted == 0) return;
    if (::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &ev) != 0) {
        throw VeskError("evfd epoll_ctl ADD failed on fd " + std::to_string(fd) + ": " +
                        errno_text(errno));
    }
    registered_fds.emplace(fd, wanted);
}

uint64_t EventLoop::post(Value callable) {
    uint64_t id = next_id++;
    active_ids.insert(id);
    tasks.push_back({id, std::move(callable)});
    wake();
    return id;
}

uint64_t EventLoop::add_timer(int64_t ms, bool repeat, Value callable) {
    if (ms < 0) ms = 0;
    if (repeat && ms < 1) ms = 1;
    uint64_t id = next_id++;
    active_ids.insert(id);
    int64_t due = due_after(now_ns(), ms);
    timers.push_back({id, due, ms, repeat, std::move(callable)});
    // Re-arming for an unchanged earliest timer would change nothing.
    if (!timer_armed) {
        rearm_timer();
    } else if (due < armed_due) {
        arm_timer_for(due);
    }
    return id;
}

uint64_t EventLoop::watch_fd(int fd, int mode, Value callable, HandlePtr handle) {
    if (fd < 0) throw VeskError("evfd requires non-negative file descriptor");
    uint64_t id = next_id++;
    watches.push_back({id, fd, mode & (kWatchRead | kWatchWrite), std::move(callable), std::move(handle)});
    try {
        sync_fd_interest(fd, true);
    } catch (...) {
        watches.pop_back();
        throw;
    }
    active_ids.insert(id);
    return id;
}

void EventLoop::forget_fd(int fd) {
    if (fd < 0) return;
    std::erase_if(watches, [this, fd](const FdWatch& w) {
        if (w.fd != fd) return false;
        active_ids.erase(w.id);
        return true;
    });
    sync_fd_interest(fd);
}

bool EventLoop::cancel(uint64_t id) {
    bool found = false;
    active_ids.erase(id);
    auto task = std::find_if(tasks.begin(), tasks.end(), [id](const Task& t) { return t.id == id; });
    if (task != tasks.end()) {
        tasks.erase(task);
        found = true;
    }
    auto timer = std::find_if(timers.begin(), timers.end(), [id](const Timer& t) { return t.id == id; });
    if (timer != timers.end()) {
        timers.erase(timer);
        rearm_timer();
        found = true;
    }
    auto watch = std::find_if(watches.begin(), watches.end(), [id](const FdWatch& w) { return w.id == id; });
    if (watch != watches.end()) {
        int fd = watch->fd;
        watches.erase(watch);
        found = true;
        sync_fd_interest(fd);
    }
    auto job = bg_callbacks.find(id);
    if (job == bg_callbacks.end()) return found;
    bg_callbacks.erase(job);
    std::lock_guard lock(bridge->mutex);
    bridge->cancelled.insert(id);
    std::erase_if(bridge->results, [id](const BgResult& r) { return r.id == id; });
    return true;
}

uint64_t EventLoop::pending_count() const {
    return tasks.size() + timers.size() + watches.size() + bg_callbacks.size();
}

int64_t EventLoop::next_due_ms() {
    bool results_queued;
    {
        std::lock_guard lock(bridge->mutex);
        results_queued = !bridge->results.empty();
    }
    if (!tasks.empty() || results_queued) return 0;
    if (timers.empty()) return -1;
    int64_t earliest = INT64_MAX;
    for (const auto& t : timers) earliest = std::min(earliest, t.due_ns);
    int64_t now = now_ns();
    if (now >= earliest) return 0;
    int64_t d = earliest - now;
    return d < 2 * kNsPerMs ? 1 : d / kNsPerMs;
}

void EventLoop::stop() {
    stop_requested = true;
    wake();
}

int64_t EventLoop::step(VM& vm, int64_t t) {
    reap_workers();
    StepWork work = take_step_work(wait_for_ready(wait_timeout(t)));
    return run_step_work(vm, work);
}

// How long the step may wait, in epoll's terms: not at all while work is
// due, or with nothing pending when waiting for ever; else until the first
// timer is due or t runs out, whichever comes first (t < 0: no limit).
int EventLoop::wait_timeout(int64_t t) {
    int64_t due = next_due_ms();
    if (due == 0) return 0;
    if (t < 0) {
        if (pending_count() == 0) return 0;
        return due == -1 ? -1 : static_cast<int>(std::min<int64_t>(due, INT_MAX));
    }
    int64_t timeout = std::min<int64_t>(t, INT_MAX);
    if (due != -1) timeout = std::min(timeout, due);
    return static_cast<int>(timeout);
}

// Waits on epoll, drains the wake pipe and the timerfd as they fire, and
// gives the readiness bits of each watched descriptor that became ready.
std::vector<std::pair<int, uint32_t>> EventLoop::wait_for_ready(int timeout) {
    epoll_event events[kEventsPerStep];
    int n;
    for (;;) {
        n = ::epoll_wait(epoll_fd, events, kEventsPerStep, timeout);
        if (n >= 0) break;
        if (errno == EINTR) continue;
        int e = errno;
        rearm_timer();
        throw VeskError("evstep epoll_wait failed: " + errno_text(e));
    }

    // Descriptor -> readiness bits; at most kEventsPerStep entries, so a
    // flat list.
    std::vector<std::pair<int, uint32_t>> ready;
    for (int k = 0; k < n; ++k) {
        uint64_t data = events[k].data.u64;
        if (data == kWakeTag) {
            drain_wake_pipe();
        } else if (data == kTimerTag) {
            drain_timer();
        } else {
            int fd = static_cast<int>(static_cast<uint32_t>(data));
            uint32_t bits = readiness_bits(events[k].events);
            auto it = std::find_if(ready.begin(), ready.end(), [fd](const auto& p) { return p.first == fd; });
            if (it == ready.end()) {
                ready.emplace_back(fd, bits);
            } else {
                it->second |= bits;
            }
        }
    }
    return ready;
}

// Takes all of this step's work before any callback can change the loop:
// the queued tasks, the background results, the timers due (moved on or
// dropped) and the watches whose descriptor is ready for them.
EventLoop::StepWork EventLoop::take_step_work(const std::vector<std::pair<int, uint32_t>>& ready) {
    StepWork work;
    work.tasks = std::move(tasks);
    tasks.clear();
    {
        std::lock_guard lock(bridge->mutex);
        work.results.swap(bridge->results);
    }
    // Copy first, then change the list in one linear pass that cannot
    // fail, so that many timers due at once cost no quadratic erasing.
    int64_t now = now_ns();
    for (const Timer& tm : timers) {
        if (tm.due_ns <= now) work.timers.push_back(tm);
    }
    if (!work.timers.empty()) {
        timer_armed = false;
        std::erase_if(timers, [now](const Timer& tm) { return !tm.repeat && tm.due_ns <= now; });
        for (Timer& tm : timers) {
            if (tm.due_ns <= now) tm.due_ns = due_after(now, tm.interval_ms);
        }
    }
    std::sort(work.timers.begin(), work.timers.end(), [](const Timer& a, const Timer& b) { return a.id < b.id; });
    if (!ready.empty()) {
        for (const auto& w : watches) {
            auto it = std::find_if(ready.begin(), ready.end(), [&w](const auto& p) { return p.first == w.fd; });
            // A hang-up or error reaches every watch of the descriptor.
            if (it != ready.end() && ((static_cast<uint32_t>(w.mode) | kWatchHangup) & it->second)) {
                work.watches.emplace_back(w, it->second);
            }
        }
    }
    return work;
}

// Runs the callbacks of the work taken, in order, skipping what was
// cancelled meanwhile; gives how many ran.
int64_t EventLoop::run_step_work(VM& vm, StepWork& work) {
    int64_t count = 0;
    size_t next_result = 0;
    try {
        for (auto& task : work.tasks) {
            if (!active_ids.erase(task.id)) continue;
            vm.eval_value(task.callable);
            ++count;
        }
        for (; next_result < work.results.size();) {
            BgResult& r = work.results[next_result++];
            auto entry = bg_callbacks.find(r.id);
            if (entry == bg_callbacks.end() || !active_ids.count(r.id)) continue;
            Value callback = std::move(entry->second.callable);
            bg_callbacks.erase(entry);
            active_ids.erase(r.id);
            vm.push(std::move(r.value));
            vm.push(Value(int64_t{r.ok ? 1 : 0}));
            vm.eval_value(callback);
            ++count;
        }
        for (const auto& tm : work.timers) {
            if (!active_ids.count(tm.id)) continue;
            if (!tm.repeat) active_ids.erase(tm.id);
            vm.eval_value(tm.callable);
            ++count;
        }
        for (const auto& [w, bits] : work.watches) {
            if (!active_ids.count(w.id)) continue;
            vm.push(Value(int64_t{w.fd}));
            vm.push(Value(int64_t{bits}));
            vm.eval_value(w.callable);
            ++count;
        }
    } catch (...) {
        // A result this failed step throws away would otherwise leave its
        // job counted as pending for ever, and a later evrun would never end.
        for (; next_result < work.results.size(); ++next_result) {
            uint64_t id = work.results[next_result].id;
            if (bg_callbacks.erase(id)) active_ids.erase(id);
        }
        finish_step();
        throw;
    }
    finish_step();
    return count;
}

// Keeps the epoll descriptor readable for an outside waiter while work is
// queued, and the timerfd armed for the earliest timer.
void EventLoop::finish_step() {
    rearm_timer();
    bool results_queued;
    {
        std::lock_guard lock(bridge->mutex);
        results_queued = !bridge->results.empty();
    }
    if (results_queued || !tasks.empty()) wake();
}

void EventLoop::run(VM& vm) {
    if (running) throw VeskError("nested evrun is not allowed");
    stop_requested = false;
    running = true;
    struct Reset {
        EventLoop& loop;
        ~Reset() {
            loop.stop_requested = false;
            loop.running = false;
        }
    } reset{*this};
    while (pending_count() != 0) {
        step(vm, -1);
        if (stop_requested) break;
    }
}

}  // namespace vesk
