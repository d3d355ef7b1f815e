// A window showing every toolkit widget. End-to-end tests drive it and read
// the callbacks it logs; the benchmark uses its --bench modes.
//
//   tovui_demo [--log FILE] [--dir DIR] [--clip-size N] [--toast TEXT] [--toast-ms MS]
//              [--quit-in-timer STATUS] [--timer-test] [--dialog open|save] [--no-close]
//              [--no-close-handler] [--fullscreen]
//              [--bench N] [--bench-first-frame T0_NS] [--bench-out FILE]
//
// Keys: Ctrl+Q quits (status 0), F2 open dialog, F3 save dialog, F4 reads the
// clipboard, F5 shows a toast.
#include "tovui/tovui.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Option values and running state, shared by every callback through the ctx pointer handed to the
// handlers, timers and dialogs.
struct Demo {
    std::string log_path;
    std::string dir = ".";
    size_t clip_size = 256;
    std::string toast_text;
    int toast_ms = 2000;
    // -1 means no quit from the timer; any other value becomes the exit status.
    int quit_status = -1;
    bool timer_test = false;
    std::string start_dialog;
    bool allow_close = true;
    bool close_handler = true;
    bool fullscreen = false;
    int min_w = 0, min_h = 0;  // --min-size WxH
    // 0 means no extra button focus; 10 to 13 focus buttons 0 to 3, cycled by Tab.
    int focus = 0;
    bool toggle_on = true;
    int theme_changes = 0;
    int ticks_a = 0, ticks_b = 0;
    std::string last_key = "-";
    std::string last_clip;
    std::string last_path;
    // benchmark
    int bench_frames = 0;
    // Start time in monotonic nanoseconds from --bench-first-frame; a nonzero value switches to
    // measuring only the first frame.
    long long bench_t0_ns = 0;
    std::string bench_out;
    std::vector<double> samples;
    // now_ms() taken at the start of each benchmark draw; it is the base for the next sample.
    double paint_start = 0;
    long rss_early_kb = 0;
    long rss_1000_kb = 0;
    // Ensures that only the first draw starts the first-frame timer.
    bool first_frame_armed = false;
};

// Declared ahead because draw starts the benchmark timer.
void bench_tick(tovui_window* win, void* ctx);

double now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Milliseconds on the monotonic clock, so wall-clock changes do not disturb samples.
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

long rss_kb() {
    FILE* f = std::fopen("/proc/self/statm", "re");
    if (!f) return 0;
    long size = 0, rss = 0;
    if (std::fscanf(f, "%ld %ld", &size, &rss) != 2) rss = 0;
    std::fclose(f);
    // The second field of statm counts resident pages; multiplying by the page size in KiB (4096 /
    // 1024 = 4) gives KiB. A read error yields 0.
    return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

void log_line(Demo* d, const std::string& line) {
    if (d->log_path.empty()) return;
    // Opening and closing for each line with O_APPEND puts every line in the file before the next
    // event; a missing or unwritable log is skipped without error.
    int fd = open(d->log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string l = line + "\n";
    ssize_t r = write(fd, l.data(), l.size());
    (void)r;
    close(fd);
}

std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", v);
    return b;
}

void on_file(tovui_window* win, bool ok, const char* path, void* ctx) {
    auto* d = static_cast<Demo*>(ctx);
    // The status line shows (none) when the dialog was cancelled or gave no path.
    d->last_path = ok && path ? path : "(none)";
    log_line(d, std::string("file\t") + (ok ? "1" : "0") + "\t" + (path ? path : "(null)"));
    tovui_request_redraw(win);
}

void draw(tovui_window* win, cairo_t* cr, int w, int h, void* ctx) {
    auto* d = static_cast<Demo*>(ctx);
    const tovui_theme_data* th = tovui_theme(win);
    auto s = [win](int n) { return tovui_scale_px(win, n); };
    const tovui_color* c = th->colors;
    // Only benchmark frames are timed; the sample ends in bench_tick after the server has drawn.
    if (d->bench_frames > 0) d->paint_start = now_ms();
    // In first-frame mode the first draw starts a 1 ms timer that waits until the window is on
    // screen.
    if (d->bench_t0_ns > 0 && !d->first_frame_armed) {
        d->first_frame_armed = true;
        tovui_set_timer_ms(win, 1, bench_tick, d);
    }

    tovui_draw_header(win, cr, nullptr, "tovui demo", "Subtitle 12:00");
    int top = tovui_touch_row_px(win, 36) + s(10);
    int x = s(12);

    if (d->bench_frames > 0) {
        // Benchmark frame: a keypad of 40 buttons and 30 text rows.
        for (int i = 0; i < 40; ++i) {
            // Five columns and eight rows: button 17 sits at column 2, row 3.
            int col = i % 5, row = i / 5;
            tovui_rect r{x + col * s(88), top + row * s(44), s(80), s(38)};
            char label[16];
            std::snprintf(label, sizeof label, "K%d", i);
            // Every seventh button is drawn primary, every eleventh selected and button 3 focused,
            // so the keypad mixes the drawing variants.
            tovui_draw_button(win, cr, r, label, 1, i, i % 7 == 0, i % 11 == 0, i == 3);
        }
        for (int i = 0; i < 30; ++i) {
            tovui_rect r{s(460), top + i * s(18), w - s(472), s(18)};
            if (i % 2) tovui_fill_rect(cr, r, c[TOVUI_ROW_ALT]);
            char text[64];
            std::snprintf(text, sizeof text, "%02d  LBL A  STO 0%d  RCL %d  x<>y  ENTER", i, i % 10, i);
            tovui_draw_text(cr, th, r, text, -2, false, 0, c[TOVUI_TEXT]);
            // Text rows are registered as hit kind 2 with their row number.
            tovui_hit_add(win, r, 2, i);
        }
        tovui_draw_toast(win, cr);
        return;
    }

    // Buttons: plain, primary, selected, focused.
    const char* labels[] = {"Plain", "Primary", "Selected", "Focused"};
    for (int i = 0; i < 4; ++i)
        tovui_draw_button(win, cr, {x + i * s(110), top, s(100), s(36)}, labels[i], 1, i, i == 1, i == 2,
                          i == 3 || d->focus == 10 + i);
    top += s(46);
    // Inputs: placeholder, text, masked, focused with a long text.
    int iw = (w - 3 * x) / 2;
    tovui_draw_input(win, cr, {x, top, iw, s(34)}, "Placeholder", "", false, false, 2, 0);
    tovui_draw_input(win, cr, {2 * x + iw, top, iw, s(34)}, "", "Plain text \xc3\xa4\xc3\xb6\xc3\xbc", false, false, 2, 1);
    top += s(42);
    tovui_draw_input(win, cr, {x, top, iw, s(34)}, "", "secret", true, false, 2, 2);
    tovui_draw_input(win, cr, {2 * x + iw, top, iw, s(34)}, "Focused",
                     "A rather long text that does not fit in the field so its end shows", false, true, 2, 3);
    top += s(42);
    tovui_draw_toggle(win, cr, {x, top, iw, s(34)}, "Toggle on", d->toggle_on, 3, 0, false);
    // The second toggle shows the opposite of toggle_on, so one click flips both.
    tovui_draw_toggle(win, cr, {2 * x + iw, top, iw, s(34)}, "Toggle off (focused)", !d->toggle_on, 3, 1, true);
    top += s(44);
    // Text steps and alignments.
    for (int step = -5; step <= 3; ++step) {
        char t[32];
        std::snprintf(t, sizeof t, "Step %d", step);
        tovui_draw_text(cr, th, {x + (step + 5) * s(70), top, s(68), s(28)}, t, step, step == 3, 0, c[TOVUI_TEXT]);
    }
    top += s(30);
    tovui_rect band{x, top, w - 2 * x, s(24)};
    tovui_fill_rect(cr, band, c[TOVUI_PANE]);
    // Alignments 0, 1 and 2 place text in the same band at the left, centre and right.
    tovui_draw_text(cr, th, band, "left", 0, false, 0, c[TOVUI_TEXT]);
    tovui_draw_text(cr, th, band, "centre", 0, true, 1, c[TOVUI_ACCENT]);
    tovui_draw_text(cr, th, band, "right", 0, false, 2, c[TOVUI_TEXT_MUTED]);
    top += s(30);
    // Every colour slot.
    int sw = (w - 2 * x) / 14;
    for (int i = 0; i < TOVUI_COLOR_SLOTS; ++i) {
        tovui_rect r{x + (i % 14) * sw, top + (i / 14) * s(26), sw - s(2), s(24)};
        tovui_fill_round(cr, r, s(3), c[i]);
        char n[16];
        std::snprintf(n, sizeof n, "%d", i);
        double lum = 0.299 * c[i].r + 0.587 * c[i].g + 0.114 * c[i].b;
        // Slot numbers use the label ink on light swatches and white on dark ones, split at
        // brightness 0.58.
        tovui_draw_text(cr, th, r, n, -3, false, 1, lum > 0.58 ? c[TOVUI_TEXT_LABEL] : tovui_color_rgba(1, 1, 1, 1));
    }
    top += s(56);
    // Puts the last key, chosen path, timer ticks and theme count in one line.
    std::string status = "last key: " + d->last_key + "   path: " + (d->last_path.empty() ? "-" : d->last_path) +
                         "   ticks: " + std::to_string(d->ticks_a) + "/" + std::to_string(d->ticks_b) +
                         "   themes: " + std::to_string(d->theme_changes);
    tovui_draw_text(cr, th, {x, top, w - 2 * x, s(22)}, status.c_str(), -1, false, 0, c[TOVUI_TEXT_MUTED]);
    // A full-width area at the bottom, under everything: clicks there hit kind 9.
    tovui_hit_add(win, {0, h - s(120), w, s(120)}, 9, 0);
    tovui_draw_toast(win, cr);
}

void bench_tick(tovui_window* win, void* ctx) {
    auto* d = static_cast<Demo*>(ctx);
    // The server renders cairo-xlib drawing: wait for it before reading the clock.
    XSync(tovui_display(win), False);
    double t = now_ms();
    if (d->bench_t0_ns > 0) {
        // Counted once the frame is painted and the window is on screen.
        XWindowAttributes attrs{};
        Display* dpy = tovui_display(win);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        // While the focused window is not viewable, the tick returns and the repeating timer tries
        // again.
        if (!XGetWindowAttributes(dpy, focus, &attrs) || attrs.map_state != IsViewable) return;
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        long long now_ns = static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
        FILE* f = std::fopen(d->bench_out.c_str(), "we");
        if (f) {
            // Reports milliseconds from the --bench-first-frame timestamp to now, then quits with
            // status 0.
            std::fprintf(f, "first_frame_ms %.2f\n", (now_ns - d->bench_t0_ns) / 1e6);
            std::fclose(f);
        }
        tovui_quit(win, 0);
        return;
    }
    // A sample spans from the start of draw to this tick, after XSync, so it includes the server's
    // rendering.
    if (d->paint_start > 0) d->samples.push_back(t - d->paint_start);
    // Resident memory is noted after 100 and 1000 samples and again at the end, to show growth.
    if (d->samples.size() == 100) d->rss_early_kb = rss_kb();
    if (d->samples.size() == 1000) d->rss_1000_kb = rss_kb();
    if (static_cast<int>(d->samples.size()) >= d->bench_frames) {
        std::vector<double> v = d->samples;
        std::sort(v.begin(), v.end());
        FILE* f = std::fopen(d->bench_out.c_str(), "we");
        if (f) {
            // The sorted samples give the median at index size/2 and p90 at size*9/10, e.g. 500
            // and 900 for 1000 frames.
            std::fprintf(f, "frames %zu\nmedian_ms %.3f\np90_ms %.3f\nmax_ms %.3f\nrss_after_100_kb %ld\nrss_after_1000_kb %ld\n"
                         "rss_end_kb %ld\n",
                         v.size(), v[v.size() / 2], v[v.size() * 9 / 10], v.back(), d->rss_early_kb, d->rss_1000_kb,
                         rss_kb());
            std::fclose(f);
        }
        tovui_quit(win, 0);
        return;
    }
    // A new toast every 500 samples keeps toast drawing in the measured frames.
    if (d->samples.size() % 500 == 0) tovui_show_toast(win, "Program saved to the library", 60000);
    // The redraw starts the next frame, whose paint the next tick measures.
    tovui_request_redraw(win);
}

void timer_b(tovui_window* win, void* ctx) {
    auto* d = static_cast<Demo*>(ctx);
    ++d->ticks_b;
    log_line(d, "tickB\t" + std::to_string(d->ticks_b));
    if (d->ticks_b == 3) {
        // A zero interval with no callback stops the timer after the third tick.
        tovui_set_timer_ms(win, 0, nullptr, nullptr);
        log_line(d, "stopped");
    }
    tovui_request_redraw(win);
}

void timer_a(tovui_window* win, void* ctx) {
    auto* d = static_cast<Demo*>(ctx);
    ++d->ticks_a;
    log_line(d, "tickA\t" + std::to_string(d->ticks_a));
    // With --quit-in-timer, the first tick ends the loop with that status.
    if (d->quit_status >= 0) {
        tovui_quit(win, d->quit_status);
        return;
    }
    // Replaced from inside its own callback.
    tovui_set_timer_ms(win, 30, timer_b, d);
}

void on_key(tovui_window* win, uint32_t keysym, uint32_t state, const char* text, void* ctx) {
    auto* d = static_cast<Demo*>(ctx);
    // Every key is logged as its keysym in hex, its modifier state and its text.
    log_line(d, "key\t" + hex(keysym) + "\t" + std::to_string(state) + "\t" + text);
    d->last_key = hex(keysym);
    // Ctrl+Q quits whether or not Shift is held, since both keysyms are checked.
    if ((state & TOVUI_MOD_CONTROL) && (keysym == XK_q || keysym == XK_Q)) {
        tovui_quit(win, 0);
        return;
    }
    switch (keysym) {
    case XK_F2:
        tovui_open_file_dialog(win, "Open a program", d->dir.c_str(), ".rpn,.txt", on_file, d);
        break;
    case XK_F3:
        tovui_save_file_dialog(win, "Save the program", d->dir.c_str(), "untitled", ".rpn", ".rpn", on_file, d);
        break;
    case XK_F4: {
        // The buffer length comes from --clip-size; the text read and the success flag are logged.
        std::vector<char> buf(d->clip_size, 'X');
        bool ok = tovui_clipboard_get(win, buf.data(), buf.size());
        d->last_clip = buf.data();
        log_line(d, std::string("clip\t") + (ok ? "1" : "0") + "\t" + buf.data());
        break;
    }
    case XK_F5:
        tovui_show_toast(win, d->toast_text.empty() ? "Copied to the clipboard" : d->toast_text.c_str(), d->toast_ms);
        break;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        // Tab and Shift+Tab both step forward: 0, 10, 11, 12, 13, then back to 0.
        d->focus = d->focus == 0 ? 10 : (d->focus + 1 > 13 ? 0 : d->focus + 1);
        break;
    default:
        break;
    }
    tovui_request_redraw(win);
}

void on_ptr(tovui_window* win, int type, int x, int y, int button, void* ctx) {
    auto* d = static_cast<Demo*>(ctx);
    std::string line = "ptr\t" + std::to_string(type) + "\t" + std::to_string(x) + "\t" + std::to_string(y) + "\t" +
                       std::to_string(button);
    if (type == TOVUI_PTR_PRESS) {
        // Presses are matched against the hit areas registered while drawing.
        const tovui_hit* hit = tovui_hit_test(win, x, y);
        line += hit ? "\thit " + std::to_string(hit->kind) + ":" + std::to_string(hit->index) : "\thit none";
        // A left click on a toggle (kind 3) flips both toggles.
        if (hit && hit->kind == 3 && button == 1) d->toggle_on = !d->toggle_on;
    }
    if (type != TOVUI_PTR_MOTION) log_line(d, line);
    tovui_request_redraw(win);
}

void on_theme(tovui_window* win, void* ctx) {
    auto* d = static_cast<Demo*>(ctx);
    ++d->theme_changes;
    log_line(d, "theme\t" + std::to_string(d->theme_changes));
    std::string title = "tovui demo (theme " + std::to_string(d->theme_changes) + ")";
    tovui_set_title(win, title.c_str());
    tovui_request_redraw(win);
}

void on_resize(tovui_window*, int w, int h, void* ctx) {
    log_line(static_cast<Demo*>(ctx), "resize\t" + std::to_string(w) + "\t" + std::to_string(h));
}

int on_close(tovui_window*, void* ctx) {
    auto* d = static_cast<Demo*>(ctx);
    log_line(d, "close");
    // Returning 0 under --no-close keeps the window open; the request is still logged.
    return d->allow_close ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    Demo d;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Fetches the option's value, exiting with status 2 when the option is the last argument.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tovui_demo: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--log") d.log_path = next();
        else if (a == "--dir") d.dir = next();
        else if (a == "--clip-size") d.clip_size = std::max(1, std::atoi(next().c_str()));
        else if (a == "--toast") d.toast_text = next();
        else if (a == "--toast-ms") d.toast_ms = std::atoi(next().c_str());
        else if (a == "--quit-in-timer") d.quit_status = std::atoi(next().c_str());
        else if (a == "--timer-test") d.timer_test = true;
        else if (a == "--dialog") d.start_dialog = next();
        else if (a == "--no-close") d.allow_close = false;
        else if (a == "--no-close-handler") d.close_handler = false;
        else if (a == "--fullscreen") d.fullscreen = true;
        else if (a == "--min-size") {
            std::string v = next();
            // A malformed WxH leaves a missing value at 0, and the minimum size is then not
            // applied.
            std::sscanf(v.c_str(), "%dx%d", &d.min_w, &d.min_h);
        }
        else if (a == "--bench") d.bench_frames = std::max(1, std::atoi(next().c_str()));
        else if (a == "--bench-first-frame") d.bench_t0_ns = std::atoll(next().c_str());
        else if (a == "--bench-out") d.bench_out = next();
        else {
            std::fprintf(stderr, "tovui_demo: unknown option %s\n", a.c_str());
            // Unknown options end with status 2, like a missing value.
            return 2;
        }
    }
    tovui_i18n_init("tovui-demo", nullptr);
    tovui_window* win = tovui_create("tovui-demo", "tovui demo", 880, 620, d.fullscreen);
    // Exit status 1 when no window can be created.
    if (!win) return 1;
    tovui_handlers h{draw, on_key, on_ptr, on_theme, on_resize};
    tovui_set_handlers(win, &h, &d);
    // With --no-close-handler, close requests never reach on_close.
    if (d.close_handler) tovui_set_close_handler(win, on_close, &d);
    if (d.min_w > 0 && d.min_h > 0) tovui_set_min_size(win, d.min_w, d.min_h);
    if (!d.toast_text.empty()) tovui_show_toast(win, d.toast_text.c_str(), d.toast_ms);
    // First-frame mode forces one benchmark frame, so draw takes the keypad path and starts the
    // timer itself instead of main starting it here.
    if (d.bench_t0_ns > 0) d.bench_frames = 1;
    if (d.bench_frames > 0 && d.bench_t0_ns == 0) {
        d.samples.reserve(static_cast<size_t>(d.bench_frames));  // the measurement itself must not grow
        // The toast is shown from the start so that it is drawn in the measured frames.
        tovui_show_toast(win, "Program saved to the library", 60000);
        tovui_set_timer_ms(win, 1, bench_tick, &d);
    } else if (d.timer_test || d.quit_status >= 0) {
        // The timer test and --quit-in-timer share timer_a, first due after 40 ms.
        tovui_set_timer_ms(win, 40, timer_a, &d);
    }
    // --dialog opens a file dialog before the loop starts.
    if (d.start_dialog == "open") tovui_open_file_dialog(win, "Open a program", d.dir.c_str(), ".rpn,.txt", on_file, &d);
    if (d.start_dialog == "save")
        tovui_save_file_dialog(win, "Save the program", d.dir.c_str(), "untitled", ".rpn", ".rpn", on_file, &d);
    // ready marks the end of setup just before the loop runs; the loop's status is then logged and
    // returned.
    log_line(&d, "ready");
    int status = tovui_run(win);
    log_line(&d, "exit\t" + std::to_string(status));
    tovui_destroy(win);
    return status;
}
