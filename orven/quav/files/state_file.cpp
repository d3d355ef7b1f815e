/*
 * Saves and restores the working state as tab-separated lines, each keyed by its first field:
 * STACK, MODE, an optional DESC, one MEM per register, STAT, and one STEP per program step. Saving
 * builds the text with orven_quav_state_text and replaces the file with mode 0600. Loading applies
 * each recognised line that has enough fields directly to the model and ignores all others. It
 * collects steps locally, so the program is replaced as a whole at the end.
 */
#include "orven/quav/files/state_file.h"

#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "orven/quav/core/text.h"
#include "base/files.h"
#include "orven/quav/files/line_reader.h"
#include "orven/quav/files/step_line.h"

namespace quav {

namespace {

// Tabs and line ends would break the line structure.
std::string field_text(const char* s, size_t max_chars) {
    // strnlen limits the read to max_chars, even when the buffer holds no terminator within that
    // length.
    std::string out(s, strnlen(s, max_chars));
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return out;
}

void append_f(std::string& out, const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    out += buf;
}

double num(const char* s) { return std::strtod(s, nullptr); }

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

std::string orven_quav_state_text(const quav_state& s) {
    std::string out = "STACK";
    // "%.17g" gives enough digits that strtod reads each double back to the same value.
    for (double v : {s.x, s.y, s.z, s.t, s.last_x}) append_f(out, "\t%.17g", v);
    out += s.lift ? "\t1\n" : "\t0\n";
    char buf[128];
    std::snprintf(buf, sizeof buf, "MODE\t%d\t%d\t%d\t%d\t", static_cast<int>(s.angle_mode),
                  static_cast<int>(s.disp_mode), s.digits, s.pc);
    out += buf;
    // Title and path close the MODE line. Any tab in them was turned into a space, so they cannot
    // shift the fields.
    out += field_text(s.title, 63) + "\t" + field_text(s.program_path, 575) + "\n";
    if (s.description[0]) out += "DESC\t" + field_text(s.description, 159) + "\n";
    for (int i = 0; i < QUAV_REGS; ++i) {
        std::snprintf(buf, sizeof buf, "MEM\t%d\t%.17g\n", i, s.regs[i]);
        out += buf;
    }
    std::snprintf(buf, sizeof buf, "STAT\t%d", s.stat_n);
    out += buf;
    for (double v : {s.sum_x, s.sum_x2, s.sum_y, s.sum_y2, s.sum_xy}) append_f(out, "\t%.17g", v);
    out += "\n";
    for (int i = 0; i < s.step_count && i < QUAV_MAX_STEPS; ++i) {
        char line[96];
        orven_quav_format_step_line(s.steps[i], line, sizeof line);
        std::snprintf(buf, sizeof buf, "STEP\t%d\t%s\n", i, line);
        out += buf;
    }
    return out;
}

void orven_quav_save_state(const quav_state* s, const char* path) {
    if (!s || !path || !*path) return;
    base::mkdir_parents(path, 0700);
    // exact_mode is set with 0600, so the saved state is readable and writable by its owner only.
    base::ReplaceOptions private_file;
    private_file.mode = 0600;
    private_file.exact_mode = true;
    base::replace_file(path, orven_quav_state_text(*s), private_file);
}

void orven_quav_load_state(quav_state* s, const char* path) {
    if (!s || !path || !*path) return;
    // 1023 bytes fits line[1024] with its terminator.
    quav_line_reader in(path, 1023);
    if (!in.ok()) return;
    quav_step steps[QUAV_MAX_STEPS];
    int count = 0;
    std::string raw;
    while (in.next(raw)) {
        while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.pop_back();
        if (raw.empty()) continue;
        char line[1024];
        base::copy_bounded(line, raw);
        char* f[8];
        int n = 0;
        f[n++] = line;
        // Splits the line in place at tabs into at most 8 fields, and later tabs stay inside the
        // last field. Example: "MEM\t3\t2.5" gives f = {"MEM", "3", "2.5"} with n = 3.
        for (char* p = line; *p && n < 8; ++p) {
            if (*p == '\t') {
                *p = '\0';
                f[n++] = p + 1;
            }
        }
        const char* key = f[0];
        // Each key needs a minimum number of fields; a shorter line is skipped, so the values it
        // would set stay as they were.
        if (std::strcmp(key, "STACK") == 0 && n >= 7) {
            s->x = quav_nz(num(f[1]));
            s->y = quav_nz(num(f[2]));
            s->z = quav_nz(num(f[3]));
            s->t = quav_nz(num(f[4]));
            s->last_x = quav_nz(num(f[5]));
            s->lift = std::atoi(f[6]) != 0;
        } else if (std::strcmp(key, "MODE") == 0 && n >= 6) {
            // Numeric fields are clamped to the ranges the enums and digit count use, so a
            // hand-edited file cannot store a mode outside them.
            s->angle_mode = static_cast<quav_angle_mode>(clamp(std::atoi(f[1]), 0, 2));
            s->disp_mode = static_cast<quav_disp_mode>(clamp(std::atoi(f[2]), 0, 3));
            s->digits = clamp(std::atoi(f[3]), 0, 9);
            int pc = std::atoi(f[4]);
            s->pc = pc < 0 ? 0 : pc;
            // An empty title field becomes "Untitled". The path field is optional, since six
            // fields are enough for the rest of the line.
            base::copy_bounded(s->title, f[5][0] ? f[5] : "Untitled");
            if (n >= 7) base::copy_bounded(s->program_path, f[6]);
        } else if (std::strcmp(key, "DESC") == 0 && n >= 2) {
            base::copy_bounded(s->description, f[1]);
        } else if (std::strcmp(key, "MEM") == 0 && n >= 3) {
            int i = std::atoi(f[1]);
            // A register index outside 0..QUAV_REGS-1 is ignored rather than written out of
            // bounds.
            if (i >= 0 && i < QUAV_REGS) s->regs[i] = quav_nz(num(f[2]));
        } else if (std::strcmp(key, "STAT") == 0 && n >= 7) {
            int sn = std::atoi(f[1]);
            s->stat_n = sn < 0 ? 0 : sn;
            s->sum_x = num(f[2]);
            s->sum_x2 = num(f[3]);
            s->sum_y = num(f[4]);
            s->sum_y2 = num(f[5]);
            s->sum_xy = num(f[6]);
        } else if (std::strcmp(key, "STEP") == 0 && n >= 3 && count < QUAV_MAX_STEPS) {
            char err[64];
            if (orven_quav_parse_step_line(f[2], &steps[count], err)) ++count;
        }
    }
    // The program is replaced even when no STEP line was read, which leaves it empty. A pc past
    // the loaded steps is reset; for example, pc 12 with 5 steps becomes 0.
    for (int i = 0; i < count; ++i) s->steps[i] = steps[i];
    s->step_count = count;
    if (s->pc >= s->step_count) s->pc = 0;
}

}  // namespace quav
