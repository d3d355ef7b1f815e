// Background jobs: each runs on a thread of its own in a fresh VM that
// starts from the parent's library text, archive file system, script
// arguments and module directories, and shares nothing else with it. The
// result comes back through the loop's bridge as a deep copy.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "vesk/host/event/event_loop.h"
#include "vesk/host/event/live_workers.h"
#include "vesk/core/vm.h"
#include "vesk/host/host.h"

namespace vesk {

namespace {

// Set by the tests' seam alone (declared in a test header): the next thread
// start fails.
std::atomic<bool> refuse_next_thread{false};

// Everything a worker thread uses, owned by that thread alone once it starts.
struct WorkerJob {
    uint64_t id = 0;
    std::shared_ptr<std::atomic<bool>> done;
    std::shared_ptr<EventLoop::AsyncBridge> bridge;
    Value task;
    Value argument;
    std::string stdlib_text;
    Vfs vfs;
    std::vector<std::string> script_args;
    std::vector<std::string> module_dirs;
};

EventLoop::BgResult run_job(WorkerJob& job) {
    EventLoop::BgResult result{job.id, true, Nil{}};
    try {
        VM vm;
        register_host_words(vm);
        host(vm).vfs = std::move(job.vfs);
        host(vm).script_args = std::move(job.script_args);
        host(vm).module_dirs = std::move(job.module_dirs);
        vm.load_stdlib(job.stdlib_text);
        vm.push(std::move(job.argument));
        vm.eval_value(job.task);
        Value top = vm.stack.empty() ? Value(Nil{}) : vm.pop();
        // The copy leaves no container that the dying worker VM still holds.
        result.value = copy_for_worker(top, "evbg result");
    } catch (const VeskError& e) {
        result = {job.id, false, Value(e.message)};
    } catch (const std::exception& e) {
        result = {job.id, false, Value(std::string(e.what()))};
    } catch (...) {
        result = {job.id, false, Value(std::string("unknown background worker error"))};
    }
    return result;
}

void deliver(EventLoop::AsyncBridge& bridge, EventLoop::BgResult result) {
    std::lock_guard lock(bridge.mutex);
    if (bridge.cancelled.erase(result.id)) return;
    if (!bridge.alive) return;
    bridge.results.push_back(std::move(result));
    if (bridge.wake_fd < 0) return;
    const char byte = 1;
    while (::write(bridge.wake_fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

void worker_main(std::unique_ptr<WorkerJob> job) {
    try {
        EventLoop::BgResult result = run_job(*job);
        // Delivery can only fail for want of memory; the job then simply
        // never reports, as if it had been cancelled.
        deliver(*job->bridge, std::move(result));
    } catch (...) {
    }
    job->done->store(true);
    job.reset();
    live_worker_finished();
}

}  // namespace

uint64_t EventLoop::spawn_bg(const VM& vm, const Value& task, const Value& arg, const Value& callback) {
    auto job = std::make_unique<WorkerJob>();
    job->task = copy_for_worker(task, "evbg");
    job->argument = copy_for_worker(arg, "evbg");
    job->stdlib_text = vm.stdlib_text;
    job->vfs = host(vm).vfs;
    job->script_args = host(vm).script_args;
    job->module_dirs = host(vm).module_dirs;

    uint64_t id = next_id++;
    auto worker = std::make_unique<Worker>();
    worker->id = id;
    worker->done = std::make_shared<std::atomic<bool>>(false);
    job->id = id;
    job->done = worker->done;
    job->bridge = bridge;
    workers.reserve(workers.size() + 1);  // so that the append below cannot fail

    // A job whose thread never started must not stay registered: it would
    // count as pending for ever.
    live_worker_started();
    try {
        active_ids.insert(id);
        bg_callbacks[id] = Task{id, callback};
        if (refuse_next_thread.exchange(false)) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        worker->thread = std::thread(worker_main, std::move(job));
    } catch (const std::exception& e) {
        live_worker_finished();
        bg_callbacks.erase(id);
        active_ids.erase(id);
        throw VeskError(std::string("evbg: cannot start background thread: ") + e.what());
    }
    workers.push_back(std::move(worker));
    return id;
}

void EventLoop::reap_workers() {
    for (size_t k = 0; k < workers.size();) {
        Worker& w = *workers[k];
        if (!w.done->load()) {
            ++k;
            continue;
        }
        if (w.thread.joinable()) w.thread.join();
        workers.erase(workers.begin() + static_cast<ptrdiff_t>(k));
    }
}

}  // namespace vesk

namespace vesk::testing {

void refuse_next_worker_thread() { refuse_next_thread = true; }

}  // namespace vesk::testing
