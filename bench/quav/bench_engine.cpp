// Engine and file speed of the calculator:
//   bench_quav_engine [DIR]
// prints the steps per second of the endless loop LBL 0, 1, +, GTO 0 run
// through orven_quav_exec_step exactly as the runner does, and the time to
// save and load a 100-step program and a full state file (in DIR, default
// a fresh directory under /tmp).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "orven/quav/core/exec.h"
#include "orven/quav/files/program_file.h"
#include "orven/quav/files/state_file.h"
#include "orven/quav/files/step_line.h"

using namespace quav;

namespace {

using clock_type = std::chrono::steady_clock;

// Seconds elapsed on the steady clock since t0, as a double.
double seconds_since(clock_type::time_point t0) {
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// Parses a step into the next free slot of s.steps, so step_count grows by one per call. A parse
// error prints the message and exits the program, so callers never see a failure.
void add(quav_state& s, const char* line) {
    char err[64];
    if (!orven_quav_parse_step_line(line, &s.steps[s.step_count++], err)) {
        std::fprintf(stderr, "bad step %s: %s\n", line, err);
        std::exit(1);
    }
}

// Runs `total` steps of the endless loop; returns seconds.
double run_loop(long total) {
    quav_state s;
    orven_quav_state_init(s);
    // The program is label 0, push 1, add, and a jump back to label 0, so it runs without end and
    // x grows by 1 each pass.
    for (const char* l : {"LBL 0", "1", "+", "GTO 0"}) add(s, l);
    s.running = true;
    auto t0 = clock_type::now();
    for (long i = 0; i < total; ++i) {
        // The step is copied and pc advanced before it executes, so a GTO can overwrite pc with
        // its target.
        quav_step step = s.steps[s.pc];
        s.pc += 1;
        s.steps_run += 1;
        if (orven_quav_exec_step(&s, &step, true) != quav_exec_result::QUAV_OK) std::abort();
        // Wraps to the first step when pc runs past the last one.
        if (s.pc >= s.step_count) s.pc = 0;
    }
    double t = seconds_since(t0);
    // After the run x must be positive, since every pass adds 1; any other value means the steps
    // did not run as intended, and the benchmark aborts.
    if (s.x <= 0) std::abort();
    return t;
}

// Takes the vector by value, so sorting leaves the caller's copy alone. For an even count it
// returns the upper middle value: with 200 runs, element 100.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (argc > 1) {
        dir = argv[1];
    } else {
        // mkdtemp fills in the XXXXXX in place, so tmpl then names the directory it created.
        char tmpl[] = "/tmp/quav-bench-XXXXXX";
        if (!mkdtemp(tmpl)) return 1;
        dir = tmpl;
    }

    const long kSteps = 100000;
    std::vector<double> per_run;
    for (int rep = 0; rep < 200; ++rep) per_run.push_back(run_loop(kSteps));
    double best = *std::min_element(per_run.begin(), per_run.end());
    double med = median(per_run);
    std::printf("engine loop (100000 steps per run, 200 runs)\n");
    // Steps per second is kSteps divided by the seconds per run. A 5 ms run gives 20 M steps/s and
    // 50 ns per step.
    std::printf("  median %.1f M steps/s, %.2f ns/step (best %.1f M steps/s)   target >= 20 M steps/s\n",
                kSteps / med / 1e6, med / kSteps * 1e9, kSteps / best / 1e6);

    quav_state s;
    orven_quav_state_init(s);
    const char* ops[] = {"STO 05", "RCL+ 12", "LBL 3", "0.1", "SIN", "ISG 00", "GTO 3", "SIG+", "1e-300", "->HMS"};
    // 100 steps made of the ten ops in turn, ten copies of each.
    for (int i = 0; i < 100; ++i) add(s, ops[i % 10]);
    for (int i = 0; i < QUAV_REGS; ++i) s.regs[i] = i * 3.14159;
    std::snprintf(s.title, sizeof s.title, "Benchmark program");
    std::snprintf(s.description, sizeof s.description, "One hundred steps of every kind");

    std::string prog = dir + "/bench.rpn", state = dir + "/state.tsv";
    std::vector<double> save_p, load_p, save_s, load_s;
    for (int rep = 0; rep < 200; ++rep) {
        auto t0 = clock_type::now();
        if (!orven_quav_save_program_file(&s, prog.c_str())) return 1;
        save_p.push_back(seconds_since(t0));
        quav_state back;
        orven_quav_state_init(back);
        t0 = clock_type::now();
        // The load counts as failed unless exactly 100 steps come back.
        if (!orven_quav_load_program_file(&back, prog.c_str()) || back.step_count != 100) return 1;
        load_p.push_back(seconds_since(t0));
        t0 = clock_type::now();
        // The results of the state save and load are not checked; they are only timed.
        orven_quav_save_state(&s, state.c_str());
        save_s.push_back(seconds_since(t0));
        t0 = clock_type::now();
        orven_quav_load_state(&back, state.c_str());
        load_s.push_back(seconds_since(t0));
    }
    std::printf("files (median of 200, target < 1 ms each)\n");
    std::printf("  save 100-step program  %8.1f us\n", median(save_p) * 1e6);
    std::printf("  load 100-step program  %8.1f us\n", median(load_p) * 1e6);
    std::printf("  save full state file   %8.1f us\n", median(save_s) * 1e6);
    std::printf("  load full state file   %8.1f us\n", median(load_s) * 1e6);
    // Only a directory this program created is removed; a DIR given on the command line keeps its
    // files.
    if (argc <= 1) {
        unlink(prog.c_str());
        unlink(state.c_str());
        rmdir(dir.c_str());
    }
    return 0;
}
