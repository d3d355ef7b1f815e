// The shipped sample programs load and compute what their titles promise.
#include <gtest/gtest.h>

#include "orven/quav/files/program_file.h"
#include "orven/quav/core/runner.h"
#include "orven/quav/tests/quav_test_util.h"

using namespace quav;

namespace {

// A host that only tracks the clock and the timer flag; toasts, saves and redraws are ignored.
class Host : public quav_runner_host {
public:
    int64_t clock = 0;
    bool timer = false;
    int64_t now_ms() override { return clock; }
    void start_timer() override { timer = true; }
    void stop_timer() override { timer = false; }
    void toast(const char*, int) override {}
    void save_state() override {}
    void redraw() override {}
    void sync_prgm_scroll() override {}
    bool program_list_visible() override { return false; }
    void show_calculator_tab() override {}
};

// Loads a sample from QUAV_SAMPLES_DIR, seeds Y and X, and starts the run. It ticks at most 200
// times while the timer is on, moving the clock each time so pauses can elapse. A sample that
// fails to load or to finish adds a failure but still returns the state.
quav_state run_sample(const char* name, double y, double x) {
    quav_state m = quav_fresh();
    std::string path = std::string(QUAV_SAMPLES_DIR) + "/" + name;
    EXPECT_TRUE(orven_quav_load_program_file(&m, path.c_str())) << name << ": " << m.error;
    m.y = y;
    m.x = x;
    int cursor = 0;
    quav_shift shift = quav_shift::SHIFT_NONE;
    int64_t pause = 0;
    Host host;
    quav_runner r{m, cursor, pause, shift, host};
    start_or_toggle_vm(r);
    for (int i = 0; host.timer && i < 200; ++i) {
        on_vm_tick(r);
        host.clock += QUAV_TICK_MS;
    }
    EXPECT_FALSE(m.running) << name;
    EXPECT_STREQ(m.error, "") << name;
    return m;
}

TEST(Samples, SumOneToTen) {
    // Y and X start at 0, so the 55 comes from the program alone, and the title comes from the
    // file's header.
    quav_state m = run_sample("sum-1-to-10.rpn", 0, 0);
    EXPECT_EQ(m.x, 55);
    EXPECT_STREQ(m.title, "Sum 1 to 10");
}

TEST(Samples, HypotenuseThroughASubroutine) {
    quav_state m = run_sample("hypotenuse.rpn", 3, 4);
    EXPECT_DOUBLE_EQ(m.x, 5);
    EXPECT_EQ(m.disp_mode, quav_disp_mode::QUAV_FIX);
}

TEST(Samples, LineFit) {
    quav_state m = run_sample("line-fit.rpn", 0, 0);
    EXPECT_EQ(m.stat_n, 4);
    EXPECT_NEAR(m.y, 2.15, 1e-12);  // slope
    EXPECT_NEAR(m.x, 0.75, 1e-12);  // intercept
    EXPECT_GT(m.regs[0], 0.99);
}

}  // namespace
