// The event loop and background workers, driven through the event words on
// whole VMs: tasks, timers, descriptor watches, stopping and nesting, jobs
// and their results, and the cross-thread copy.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "vesk/host/event/event_loop.h"
#include "vesk/host/handles/io_handle.h"
#include "vesk/core/vm.h"
#include "vesk/host/tests/host_harness.h"
#include "vesk/host/tests/worker_seam.h"

namespace vesk {
namespace {

using testing::run_vesk;

using vesk::testing::Case;
using vesk::testing::expect_cases;

// A VM with the bootstrap loaded, for tests that act between pieces of
// source text.
struct LoadedVM {
    // The harness VM; every run call below evaluates on this same instance, so words, variables,
    // tasks and loop state carry over between calls.
    testing::HostVM vm;
    // Loads the bootstrap once, before any source runs, so the words the tests use are defined.
    LoadedVM() { vm.load_stdlib(""); }
    // Evaluates src, then renders each stack value with repr_value, separated by single spaces,
    // bottom first. It clears the stack only on success: if eval_source throws, the values stay
    // and the next call's result includes them.
    std::string run(const std::string& src) {
        vm.eval_source(src, "<eval>");
        std::string s;
        for (const auto& v : vm.stack) {
            if (!s.empty()) s += ' ';
            s += repr_value(v);
        }
        vm.stack.clear();
        return s;
    }
};

// Waits until the loop's epoll descriptor is readable: something is queued.
bool wait_readable(VM& vm) {
    // Polls the loop's wait descriptor for input only. The loop is reached through host(vm), so
    // this works on any VM the harness built.
    pollfd p{host(vm).event_loop().wait_fd(), POLLIN, 0};
    // Ten-second timeout. The result is true only when exactly one descriptor is ready; a timeout
    // returns 0 and an error returns -1, and both give false.
    return ::poll(&p, 1, 10000) == 1;
}

// Each case gives source, expected stack and expected error. For example, two posts then "0
// evstep" give "1 2 2": both tasks run in posting order and the step pushes the number it ran.
// Post and timer ids share one counter starting at 1. An empty loop reports evdue -1, and a queued
// task makes it 0. A nested evrun is refused, but a nested evstep is allowed. A throwing task
// stops the step, and the task already taken is not requeued (evcnt 0).
TEST(EventLoop, TasksAndQueries) {
    expect_cases({
        {"[ 1 ] evpost drop [ 2 ] evpost drop 0 evstep", "1 2 2", ""},
        {"[ ] evpost [ ] evpost 10 0 [ ] evtmr", "1 2 3", ""},
        {"evdue evcnt [ ] evpost drop evdue evcnt", "-1 0 0 1", ""},
        {"-1 evstep evrun evcnt", "0 0", ""},
        {"\"7\" evpost drop 'depth evpost drop 0 evstep", "7 1 2", ""},
        {"99 evdel [ 1 ] evpost evdel 0 evstep evcnt", "0 1 0 0", ""},
        {"[ 1 ] evpost drop 0 evstep 1 evdel", "1 1 0", ""},
        {"evstop [ 1 ] evpost drop [ 2 ] evpost drop evrun", "1 2", ""},
        {"[ evstop 1 ] evpost drop [ 2 ] evpost drop 30 0 [ 3 ] evtmr drop evrun evcnt", "1 2 1", ""},
        {"[ [ 2 ] evpost drop 0 evstep ] evpost drop evrun", "2 1", ""},
        {"[ [ evrun ] [ ] try ] evpost drop evrun", "\"nested evrun is not allowed\"", ""},
        {"[ evrun ] evpost drop evrun", "", "nested evrun is not allowed"},
        {"[ \"boom\" throw ] evpost drop [ 2 ] evpost drop [ 0 evstep ] [ ] try evcnt", "\"boom\" 0", ""},
        {"evwfd 0 <", "0", ""},
    });
}

// The expected stacks show what a failing word leaves behind. In "1 0 2.5 evtmr" the bad operation
// is rejected but "1 0" stays, so operands below the faulty one are not consumed. The last evfd
// case shows that a failed epoll registration leaves nothing counted.
TEST(EventLoop, ArgumentErrors) {
    expect_cases({
        {"5 evpost", "", "evpost expects Q-form, string, or symbol operation"},
        {"\"x\" 0 [ ] evtmr", "", "expected evtmr, got type 1"},
        {"1 0 2.5 evtmr", "1 0", "evtmr expects Q-form, string, or symbol operation"},
        {"\"a\" evdel", "", "expected evdel, got type 1"},
        {"[ ] evstep", "", "expected evstep, got type 2"},
        {"3.0 \"r\" [ ] evfd", "", "evfd expects integer fd or handle"},
        {"0 \"x\" [ ] evfd", "", "evfd mode must contain only 'r' and/or 'w': x"},
        {"0 \"rwz\" [ ] evfd", "", "evfd mode must contain only 'r' and/or 'w': rwz"},
        {"0 \"\" [ ] evfd", "", "evfd mode cannot be empty"},
        {"0 5 [ ] evfd", "0", "expected evfd, got type 0"},
        {"0 \"r\" 5 evfd", "0 \"r\"", "evfd expects Q-form, string, or symbol operation"},
        {"-1 \"r\" [ ] evfd", "", "evfd requires non-negative file descriptor"},
        {"[ 987654 \"rW\" [ ] evfd ] [ ] try evcnt", "\"evfd epoll_ctl ADD failed on fd 987654: Bad file descriptor\" 0", ""},
        {"[ ] 0 5 evbg", "[] 0", "evbg expects Q-form, string, or symbol operation"},
        {"5 0 [ ] evbg", "", "evbg expects Q-form, string, or symbol operation"},
    });
}

// A zero or negative delay is due at once (evdue 0), and a single step fires it.
TEST(EventLoop, TimersFireInIdOrderWhenDueTogether) {
    expect_cases({
        {"0 0 [ \"t\" ] evtmr drop evdue 0 evstep", "0 \"t\" 1", ""},
        {"-5 0 [ \"t\" ] evtmr drop 0 evstep", "\"t\" 1", ""},
        {"40 0 [ \"a\" ] evtmr drop 10 0 [ \"b\" ] evtmr drop evrun", "\"b\" \"a\"", ""},
    });
    // Both timers are set, and neither has fired yet.
    LoadedVM t;
    t.run("40 0 [ \"a\" ] evtmr drop 10 0 [ \"b\" ] evtmr drop");
    // Sleeps past both deadlines so that one step finds both timers due together.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Once both timers are due, they fire by id: "a" (id 1) runs before "b" (id 2), even though
    // b's deadline was earlier. Under evrun without the sleep, b fired first.
    EXPECT_EQ(t.run("0 evstep"), "\"a\" \"b\" 2");
}

TEST(EventLoop, TimersNeverFireEarly) {
    LoadedVM t;
    auto start = std::chrono::steady_clock::now();
    // The first "0 evstep" pushes 0 because the timer is not yet due. evrun then blocks until the
    // timer fires.
    EXPECT_EQ(t.run("30 0 [ \"late\" ] evtmr drop 0 evstep evrun"), "0 \"late\"");
    // Measured on the steady clock, so wall-clock changes cannot shorten the interval.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

// The callback increments n on each firing and calls evstop at n = 3. The expected "1 3 0 0" reads
// as follows: evdel removes the timer (1), n is 3, nothing is left (evcnt 0), and a second evdel
// of the same id reports 0.
TEST(EventLoop, RepeatingTimerRunsUntilDeleted) {
    expect_cases({
        {"\"n\" 0 defv "
         "0 1 [ \"n\" n 1 + defv [ ] [ evstop ] n 3 = cond ] evtmr \"id\" swap defv "
         "evrun id evdel n evcnt id evdel",
         "1 3 0 0", ""},
    });
}

TEST(EventLoop, HugeDelaySaturatesInsteadOfFiringAtOnce) {
    LoadedVM t;
    // Delays near INT64_MAX do not wrap to a past deadline: the step runs nothing (0) and both
    // timers stay registered (2).
    EXPECT_EQ(t.run("9223372036854775807 0 [ 1 ] evtmr drop 9223372036854775000 1 [ 2 ] evtmr drop 0 evstep evcnt"),
              "0 2");
    // evdue is parsed as a number; a saturated deadline must still lie far in the future.
    auto due = std::stoll(t.run("evdue"));
    EXPECT_GT(due, 1'000'000'000'000LL);
}

TEST(EventLoop, WatchesPipeDescriptors) {
    // p[0] is the read end and p[1] the write end.
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    LoadedVM t;
    std::string rd = std::to_string(p[0]);
    // The read watch's id is stored as w. With nothing written, a step runs nothing.
    EXPECT_EQ(t.run(rd + " \"r\" [ ] evfd \"w\" swap defv 0 evstep"), "0");
    ASSERT_EQ(::write(p[1], "x", 1), 1);
    // The empty callback leaves the descriptor and the event value 1 for readable data, followed
    // by the step's count.
    EXPECT_EQ(t.run("0 evstep"), rd + " 1 1");
    // Level-triggered: unread data keeps reporting.
    EXPECT_EQ(t.run("0 evstep"), rd + " 1 1");
    // A hang-up reaches every watch on the descriptor, whatever its mode.
    char c;
    // Drains the byte so that the next report comes from the hang-up, not from pending data.
    ASSERT_EQ(::read(p[0], &c, 1), 1);
    ::close(p[1]);
    // The read watch and a newly added write watch both report 4 on the hung-up pipe, so the step
    // count is 2.
    EXPECT_EQ(t.run(rd + " \"w\" [ ] evfd drop 0 evstep"), rd + " 4 " + rd + " 4 2");
    // Deleting the write watch leaves only the read watch.
    EXPECT_EQ(t.run("w evdel evcnt"), "1 1");
    // Destroys the loop while p[0] still names this pipe, so its watches are dropped before the
    // descriptor is closed.
    host(t.vm).event_loop_ptr.reset();
    ::close(p[0]);
}

TEST(EventLoop, ReadinessIsTheDescriptorsNotTheWatchs) {
    int sv[2];
    // A socket with a byte pending is both readable and writable.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_EQ(::write(sv[1], "x", 1), 1);
    LoadedVM t;
    std::string fd = std::to_string(sv[0]);
    // The read-only watch and the write-only watch (upper-case "W" is accepted) both receive 3,
    // the descriptor's full readiness, not a value filtered by their own mode.
    EXPECT_EQ(t.run(fd + " \"r\" [ \"r\" ] evfd drop " + fd + " \"W\" [ \"w\" ] evfd drop 0 evstep"),
              fd + " 3 \"r\" " + fd + " 3 \"w\" 2");
    host(t.vm).event_loop_ptr.reset();
    ::close(sv[0]);
    ::close(sv[1]);
}

// An IOHandle that overrides only closing, so it supplies no OS descriptor for evfd.
class NoDescriptorHandle : public IOHandle {
public:
    bool is_closed() override { return false; }
    void close() override {}
};

TEST(EventLoop, HandleWithoutDescriptorIsRefused) {
    LoadedVM t;
    // Pushed directly, because no source text produces this handle type.
    t.vm.push(Value(HandlePtr(std::make_shared<NoDescriptorHandle>())));
    EXPECT_THROW(
        {
            try {
                t.run("\"r\" [ ] evfd");
            } catch (const VeskError& e) {
                EXPECT_EQ(e.message, "evfd handle does not have a valid OS file descriptor");
                // Rethrows after the message check, so EXPECT_THROW still sees the VeskError.
                throw;
            }
        },
        VeskError);
}

// evbg takes an operation, an argument and a callback. The callback receives the job's top stack
// value and 1, or the error text and 0. For example, "[ 10 * ] 7" yields "70 1". An empty worker
// stack gives None. A word defined on the main VM is undefined in the worker. A map changed in the
// worker leaves the caller's map unchanged. Deleting a job before evrun means its callback never
// runs.
TEST(Workers, ResultsReachTheirCallbacks) {
    expect_cases({
        {"[ 2 3 + ] 0 [ ] evbg drop evrun", "5 1", ""},
        {"[ 10 * ] 7 [ ] evbg drop evrun evcnt", "70 1 0", ""},
        {"[ drop ] 0 [ ] evbg drop evrun", "None 1", ""},
        {"[ 1 2 3 ] 0 [ ] evbg drop evrun", "3 1", ""},
        {"\"1 +\" 41 [ ] evbg drop evrun", "42 1", ""},
        {"[ \"bad\" throw ] 0 [ ] evbg drop evrun", "\"bad\" 0", ""},
        {"\"sq\" [ dup * ] defw 'sq 3 [ ] evbg drop evrun", "\"undefined word: sq\" 0", ""},
        {"[ 2 4 slice ] [ 0 1 2 3 4 5 ] [ ] evbg drop evrun", "[ 2 3 ] 1", ""},
        {"[ ] [ 0 1 2 3 4 5 ] 2 5 slice [ ] evbg drop evrun", "[ 2 3 4 ] 1", ""},
        {"1 mnew \"a\" mset \"m\" swap defv [ 9 swap \"k\" mset ] m [ ] evbg drop evrun m",
         "{ \"a\": 1, \"k\": 9 } 1 { \"a\": 1 }", ""},
        {"[ 1 ] 0 [ \"cb\" ] evbg evdel evcnt evrun 0 evstep", "1 0 0", ""},
        {"[ \"x\" throw ] 0 [ ] evbg drop [ 1 ] evpost drop evrun \"sq\" [ dup * ] defw 6 sq",
         "1 \"x\" 0 36", ""},
        {"[ [ 5 ] evpost drop 0 evstep ] 0 [ ] evbg drop evrun", "1 1", ""},
    });
}

// Queues 100 jobs doubling k for k = 0..99, then sums the results: 2 × 4950 = 9900. evcnt is 100
// before evrun and 0 after.
TEST(Workers, HundredJobsAllArrive) {
    expect_cases({
        {"\"s\" 0 defv \"k\" 0 defv "
         "[ k 100 < ] [ [ 2 * ] k [ drop \"s\" swap s + defv ] evbg drop \"k\" k 1 + defv ] loop "
         "evcnt evrun s evcnt",
         "100 9900 0", ""},
    });
}

TEST(Workers, HandlesNeverCross) {
    LoadedVM t;
    ValueMap m;
    // A null HandlePtr nested inside a map counts as a handle.
    m.emplace("h", Value(HandlePtr{}));
    t.vm.push(Value(QForm::from_vector({Value(int64_t{1})})));
    // The operation [ 1 ] and an argument whose map holds the handle. Together with the callback
    // below, these are evbg's three operands.
    t.vm.push(Value(QForm::from_vector({Value(int64_t{1}), Value(make_map(std::move(m)))})));
    try {
        t.run("[ ] evbg");
        ADD_FAILURE() << "evbg took a handle";
    } catch (const VeskError& e) {
        EXPECT_EQ(e.message, "evbg: cannot pass handles across worker threads");
    }
    // Because run does not clear the stack on a throw, "0 1" shows three things: the failed evbg
    // consumed its operands, registered nothing, and used no id.
    EXPECT_EQ(t.run("evcnt [ ] evpost"), "0 1");
}

TEST(Workers, RefusedThreadRegistersNothing) {
    LoadedVM t;
    // Makes the next worker thread creation fail with EAGAIN through the test seam.
    testing::refuse_next_worker_thread();
    try {
        t.run("[ 1 ] 0 [ ] evbg");
        ADD_FAILURE() << "evbg succeeded";
    } catch (const VeskError& e) {
        EXPECT_EQ(e.message, "evbg: cannot start background thread: Resource temporarily unavailable");
    }
    // "0 2 1 4 1" reads as follows: nothing is registered and evrun runs nothing. The next job
    // gets id 2, so the refused attempt used id 1. That job then runs and delivers 4 and 1.
    EXPECT_EQ(t.run("evcnt evrun [ 4 ] 0 [ ] evbg evcnt evrun"), "0 2 1 4 1");
}

TEST(Workers, ResultDiscardedByFailingStepIsReleased) {
    LoadedVM t;
    t.run("[ 1 ] 0 [ \"cb\" ] evbg drop");
    // Waits until the job's result is queued, so the following step is sure to take it.
    ASSERT_TRUE(wait_readable(t.vm));
    // The throwing task aborts the step that took the result. Both evcnt values are 0 and evrun
    // delivers nothing, so the result is dropped rather than kept.
    EXPECT_EQ(t.run("[ \"boom\" throw ] evpost drop [ 0 evstep ] [ ] try evcnt evrun evcnt"), "\"boom\" 0 0");
}

TEST(Workers, LoopDestroyedWhileJobsRun) {
    // The job outlives its VM; the detached thread finds the loop gone.
    for (int k = 0; k < 3; ++k) {
        // Each VM goes out of scope while its first job is still counting to 2000. There are no
        // assertions: the test passes if nothing crashes.
        LoadedVM t;
        t.run("[ drop \"i\" 0 defv [ i 2000 < ] [ \"i\" i 1 + defv ] loop 1 ] 0 [ ] evbg drop "
              "[ 1 ] 0 [ ] evbg drop");
    }
}

TEST(WorkersDeathTest, ExitWhileJobsRunDoesNotCrash) {
    // The "threadsafe" style runs the death test in a re-executed process, which is needed because
    // a worker thread is running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto exit_with_running_job = [](bool destroy_vm) {
        {
            auto t = std::make_unique<LoadedVM>();
            // The job loops forever, so it is still running at exit.
            t->run("[ drop [ 1 ] [ ] loop ] 0 [ ] evbg drop");
            if (!destroy_vm) {
                (void)t.release();  // as hsexit does: the VM is never torn down
            }
        }
        // Either way, the process must end with code 3, not crash while the worker runs.
        std::exit(3);
    };
    EXPECT_EXIT(exit_with_running_job(true), ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(exit_with_running_job(false), ::testing::ExitedWithCode(3), "");
}

TEST(CopyForWorker, SharesNothing) {
    auto inner = Value(QForm::from_vector({Value(std::string("s")), Value(Symbol("w"))}));
    ValueMap m;
    m.emplace("k", inner);
    m.emplace("n", Value(MapPtr{}));
    // A map containing a nested Q-form and a null map, wrapped in a Q-form with scalars and None.
    Value v(QForm::from_vector({Value(int64_t{1}), Value(2.5), Value(make_map(std::move(m))), Value(Nil{})}));
    Value c = copy_for_worker(v, "evbg");
    // The copy equals the source, but every container checked below has its own storage.
    EXPECT_TRUE(values_equal(v, c));
    EXPECT_EQ(repr_value(c), "[ 1 2.5 { \"k\": [ \"s\" w ], \"n\": {} } None ]");
    const QForm& q = get<QForm>(c);
    EXPECT_NE(q.items, get<QForm>(v).items);
    const MapPtr& cm = get<MapPtr>(q.at(2));
    EXPECT_NE(cm, get<MapPtr>(get<QForm>(v).at(2)));
    // A null map in the source comes back as a real empty map, which prints as {}.
    EXPECT_NE(get<MapPtr>(cm->at("n")), nullptr);
    EXPECT_NE(get<QForm>(cm->at("k")).items, get<QForm>(inner).items);
}

TEST(CopyForWorker, DropsEnvironmentAndNarrowsViews) {
    QForm whole = QForm::from_vector({Value(int64_t{0}), Value(int64_t{1}), Value(int64_t{2}), Value(int64_t{3})});
    // Takes elements 1 and 2 of four; the view shares the whole storage.
    QForm view = whole.slice(1, 3);
    view.env = std::make_shared<Env>();
    // The env is set only to check that the copy drops it.
    Value c = copy_for_worker(Value(view), "evbg");
    const QForm& q = get<QForm>(c);
    // The copy holds only the viewed elements, starting at offset 0.
    EXPECT_EQ(q.offset, 0u);
    EXPECT_EQ(q.length, 2u);
    EXPECT_EQ(q.env, nullptr);
    EXPECT_EQ(repr_value(c), "[ 1 2 ]");
}

TEST(CopyForWorker, ByteQFormStaysBytesOnItsOwnStorage) {
    // Byte-backed storage, which the copy must keep as bytes.
    QForm whole = QForm::from_bytes({5, 6, 7, 8});
    QForm view = whole.slice(1, 3);
    Value c = copy_for_worker(Value(view), "evbg");
    const QForm& q = get<QForm>(c);
    EXPECT_NE(q.byte_data(), nullptr);
    EXPECT_NE(q.items, whole.items);
    EXPECT_NE(whole.byte_data(), nullptr);  // the source is left as it was
    EXPECT_EQ(repr_value(c), "[ 6 7 ]");
}

TEST(CopyForWorker, DeepNestingAndHandles) {
    Value v(int64_t{7});
    // Nests 100000 levels deep; the copy must handle this depth and still compare equal.
    for (int k = 0; k < 100000; ++k) v = Value(QForm::from_vector({std::move(v)}));
    Value c = copy_for_worker(v, "evbg");
    EXPECT_TRUE(values_equal(v, c));

    Value h(QForm::from_vector({Value(int64_t{1}), Value(HandlePtr{})}));
    for (int k = 0; k < 1000; ++k) h = Value(QForm::from_vector({std::move(h)}));
    try {
        // The context text passed here prefixes the error message, and the handle is found 1001
        // levels down.
        copy_for_worker(h, "evbg result");
        ADD_FAILURE() << "handle copied";
    } catch (const VeskError& e) {
        EXPECT_EQ(e.message, "evbg result: cannot pass handles across worker threads");
    }
}

}  // namespace
}  // namespace vesk
