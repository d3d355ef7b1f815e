// The program runner on the window: its timer, clock, toasts and panes.
#include "base/clock.h"
#include "orven/quav/app/app.h"

namespace quav {

namespace {

// Routes the runner's host calls to this window: the clock, the tick timer, toasts, saving,
// redraws and the pane helpers, all through app_.
class window_runner_host : public quav_runner_host {
public:
    explicit window_runner_host(quav_app* app) : app_(app) {}
    int64_t now_ms() override { return base::monotonic_ms(); }
    void start_timer() override { start_runner_timer(app_); }
    // A period of 0 with no callback turns the tick timer off.
    void stop_timer() override { tovui_set_timer_ms(app_->win, 0, nullptr, nullptr); }
    void toast(const char* text, int ms) override { quav_toast(app_, text, ms); }
    void save_state() override { save_quav_state(app_); }
    void redraw() override { tovui_request_redraw(app_->win); }
    void sync_prgm_scroll() override { quav::sync_prgm_scroll(app_); }
    bool program_list_visible() override { return quav::program_list_visible(app_); }
    // Only the compact layout switches to tab 0; in the wide layout this call does nothing.
    void show_calculator_tab() override {
        if (!app_->wide) app_->compact_tab = 0;
    }

private:
    quav_app* app_;
};

// Each entry point builds a host and a runner on the stack around the app's model, program cursor,
// pause time and shift, runs one call, and then drops both.
template <typename F>
void with_runner(quav_app* app, F f) {
    window_runner_host host(app);
    quav_runner r{app->model, app->prgm_cursor, app->pause_until_ms, app->shift, host};
    f(r);
}

}  // namespace

// The timer fires every QUAV_TICK_MS and passes the app to on_vm_timer as its context.
void start_runner_timer(quav_app* app) { tovui_set_timer_ms(app->win, QUAV_TICK_MS, on_vm_timer, app); }

void start_or_toggle_vm(quav_app* app) {
    with_runner(app, [](quav_runner& r) { quav::start_or_toggle_vm(r); });
}

void stop_vm(quav_app* app, bool with_toast) {
    with_runner(app, [with_toast](quav_runner& r) { quav::stop_vm(r, with_toast); });
}

void step_vm_once(quav_app* app) {
    with_runner(app, [](quav_runner& r) { quav::step_vm_once(r); });
}

void insert_prgm_step(quav_app* app, const quav_step& step) {
    with_runner(app, [&step](quav_runner& r) { quav::insert_prgm_step(r, step); });
}

void on_vm_timer(tovui_window*, void* ctx) {
    with_runner(static_cast<quav_app*>(ctx), [](quav_runner& r) { on_vm_tick(r); });
}

}  // namespace quav
