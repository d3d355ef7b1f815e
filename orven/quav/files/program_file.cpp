/*
 * Reads and writes .rpn program files. Loading fills a local program_draft that starts from the
 * model's current modes: header, MODE and DISP lines override those modes, and every other line
 * becomes one step through the step-line parser. Only after the whole file reads cleanly is the
 * draft copied into the model. orven_quav_program_text builds the text that saving writes by
 * replacing the file, and sanitize_filename turns a title into a file name for such a file.
 */
#include "orven/quav/files/program_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/files.h"
#include "base/text.h"
#include "orven/quav/core/text.h"
#include "orven/quav/files/line_reader.h"
#include "orven/quav/files/step_line.h"

namespace quav {

namespace {

constexpr const char* kAngleNames[] = {"DEG", "RAD", "GRAD"};
constexpr const char* kDispNames[] = {"NORM", "FIX", "SCI", "ENG"};

bool starts_with(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Text after a "# Title:"-style key: leading blanks skipped, cut, trimmed.
void header_value(const char* rest, char* out, size_t size) {
    base::copy_bounded(out, size, quav_skip_blanks(rest));
    // The second copy trims the already cut value, so a cut that ends on blanks leaves none
    // behind.
    base::copy_bounded(out, size, base::trim(out));
}

// Base name without its last extension; a leading '.' is kept.
void title_from_path(const char* path, char* out, size_t size) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    // Example: "/a/b/sum.rpn" gives "sum", while ".rpn" keeps its whole name because its dot is
    // the first character; the result is cut to 63 with base::utf8_cut.
    const size_t len = dot && dot != name ? static_cast<size_t>(dot - name) : std::strlen(name);
    base::copy_bounded(out, size, base::utf8_cut(std::string_view(name, len), 63));
}

// Holds everything a load may change, so a file that fails leaves the model untouched apart from
// its error text.
struct program_draft {
    quav_angle_mode angle_mode;
    quav_disp_mode disp_mode;
    int digits;
    char title[64] = "";
    char description[160] = "";
    quav_step steps[QUAV_MAX_STEPS];
    int count = 0;
};

void apply_mode_line(program_draft& d, const char* upper) {
    char rest[32];
    // upper + 5 skips "MODE "; a word that is not one of the listed names leaves the angle mode as
    // it was.
    base::copy_bounded(rest, upper + 5);
    base::copy_bounded(rest, base::trim(rest));
    if (std::strcmp(rest, "DEG") == 0) d.angle_mode = quav_angle_mode::QUAV_DEG;
    else if (std::strcmp(rest, "RAD") == 0) d.angle_mode = quav_angle_mode::QUAV_RAD;
    else if (std::strcmp(rest, "GRAD") == 0 || std::strcmp(rest, "GRD") == 0) d.angle_mode = quav_angle_mode::QUAV_GRAD;
}

void apply_disp_line(program_draft& d, const char* upper) {
    char word[16] = "";
    int digits = 0;
    // %15s fits word[16]. An unknown mode word leaves the mode alone, but a digit count still
    // applies, clamped to 0..9; for example "DISP FIX 12" gives FIX with 9 digits.
    int n = std::sscanf(upper + 5, "%15s %d", word, &digits);
    if (n < 1) return;
    for (int m = 0; m < 4; ++m)
        if (std::strcmp(word, kDispNames[m]) == 0) d.disp_mode = static_cast<quav_disp_mode>(m);
    if (n == 2) d.digits = digits < 0 ? 0 : digits > 9 ? 9 : digits;
}

}  // namespace

bool orven_quav_load_program_file(quav_state* s, const char* path) {
    if (!path || !*path) return false;
    // Lines are kept to 511 bytes so they fit line[512] with its terminator; the rest of a longer
    // line is dropped, not read as another line.
    quav_line_reader in(path, 511);
    if (!in.ok()) {
        base::copy_bounded(s->error, "Open failed");
        return false;
    }
    program_draft d;
    d.angle_mode = s->angle_mode;
    d.disp_mode = s->disp_mode;
    d.digits = s->digits;

    std::string raw;
    int line_no = 0;
    while (in.next(raw)) {
        ++line_no;
        // Dropping a trailing CR makes CRLF files load the same as LF files.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        char line[512];
        base::copy_bounded(line, raw);
        base::copy_bounded(line, base::trim(line));
        if (line[0] == '\0') continue;
        // Header keys are matched case-sensitively on the trimmed line, before the generic '#'
        // comment skip below would swallow them.
        if (starts_with(line, "# Title:")) {
            header_value(line + 8, d.title, sizeof d.title);
            continue;
        }
        if (starts_with(line, "# Description:")) {
            header_value(line + 14, d.description, sizeof d.description);
            continue;
        }
        if (line[0] == '#') continue;
        // The upper-cased copy, cut to 256 bytes, is used only for the MODE and DISP checks; the
        // step parser gets the line in its original case.
        char upper[257];
        base::copy_bounded(upper, line);
        for (char* p = upper; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        if (starts_with(upper, "MODE ")) {
            apply_mode_line(d, upper);
            continue;
        }
        if (starts_with(upper, "DISP ")) {
            apply_disp_line(d, upper);
            continue;
        }
        // This is checked before parsing, so a step is never parsed into a slot past the end of
        // steps.
        if (d.count >= QUAV_MAX_STEPS) {
            base::copy_bounded(s->error, "Program > 100 steps");
            return false;
        }
        char err[64];
        if (!orven_quav_parse_step_line(line, &d.steps[d.count], err)) {
            if (err[0]) base::copy_bounded(s->error, err);
            else std::snprintf(s->error, sizeof s->error, "Line %d error", line_no);
            return false;
        }
        ++d.count;
    }
    // A read error ends the loop just as end of file does, so it is checked here and the partial
    // program is thrown away.
    if (in.failed()) {
        base::copy_bounded(s->error, "Open failed");
        return false;
    }

    // Commit happens only now. Slots past the new count keep old steps, but they lie outside
    // step_count. The execution state is reset, so the loaded program starts at step 0 with no
    // pending returns and not running.
    for (int i = 0; i < d.count; ++i) s->steps[i] = d.steps[i];
    s->step_count = d.count;
    s->angle_mode = d.angle_mode;
    s->disp_mode = d.disp_mode;
    s->digits = d.digits;
    s->pc = 0;
    s->ret_depth = 0;
    s->running = false;
    s->paused = false;
    if (d.title[0]) base::copy_bounded(s->title, d.title);
    else title_from_path(path, s->title, sizeof s->title);
    base::copy_bounded(s->description, d.description);
    s->error[0] = '\0';
    // The pointer comparison skips the copy when the caller passed the model's own program_path,
    // which would otherwise copy a buffer onto itself.
    if (s->program_path != path) base::copy_bounded(s->program_path, path);
    return true;
}

std::string orven_quav_program_text(const quav_state& s) {
    std::string out = "# QUAV Program\n";
    if (s.title[0]) out += std::string("# Title: ") + s.title + "\n";
    if (s.description[0]) out += std::string("# Description: ") + s.description + "\n";
    // Out-of-range modes are clamped so the name tables are never indexed outside them. MODE and
    // DISP are always written, so a reload sets both.
    const int angle = std::clamp(static_cast<int>(s.angle_mode), 0, 2);
    out += std::string("MODE ") + kAngleNames[angle] + "\n";
    int digits = s.digits < 0 ? 0 : s.digits > 9 ? 9 : s.digits;
    char line[96];
    // FIX, SCI and ENG carry a digit count, clamped to 0..9. NORM and any other value outside that
    // range are written as "DISP NORM".
    if (s.disp_mode >= quav_disp_mode::QUAV_FIX && s.disp_mode <= quav_disp_mode::QUAV_ENG)
        std::snprintf(line, sizeof line, "DISP %s %d\n", kDispNames[static_cast<int>(s.disp_mode)], digits);
    else
        std::snprintf(line, sizeof line, "DISP NORM\n");
    out += line;
    for (int i = 0; i < s.step_count && i < QUAV_MAX_STEPS; ++i) {
        orven_quav_format_step_line(s.steps[i], line, sizeof line);
        out += line;
        out += '\n';
    }
    return out;
}

bool orven_quav_save_program_file(quav_state* s, const char* path) {
    if (!path || !*path) return false;
    base::mkdir_parents(path, 0700);
    if (base::ReplaceResult r = base::replace_file(path, orven_quav_program_text(*s)); !r) {
        // The message separates a failure to create the new file from a failure at a later step of
        // the replace.
        base::copy_bounded(s->error, r.failed == base::ReplaceStep::create ? "Write failed" : "Save failed");
        return false;
    }
    if (s->program_path != path) base::copy_bounded(s->program_path, path);
    s->error[0] = '\0';
    return true;
}

// Example: "My Loan-Calc.RPN" loses its extension, becomes "my-loan-calc" and gives
// "my-loan-calc.rpn"; a title that is only ".rpn" gives "program.rpn".
void orven_quav_sanitize_filename(const char* title, char* out) {
    char src[256];
    base::copy_bounded(src, title ? title : "");
    size_t len = std::strlen(src);
    if (len >= 4 && strcasecmp(src + len - 4, ".rpn") == 0) {
        src[len - 4] = '\0';
        if (src[0] == '\0') {
            std::snprintf(out, 96, "program.rpn");
            return;
        }
    }
    char name[48];
    size_t n = 0;
    // At most 43 bytes are kept. Non-ASCII bytes and other punctuation are dropped, and a run of
    // blanks, '-' or '_' becomes a single '-', never a leading one.
    for (const char* p = src; *p && n < 43; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 128 && std::isalnum(c)) {
            name[n++] = static_cast<char>(std::tolower(c));
        } else if ((c == ' ' || c == '-' || c == '_') && n > 0 && name[n - 1] != '-') {
            name[n++] = '-';
        }
    }
    while (n > 0 && name[n - 1] == '-') --n;
    // A title such as "Sum RPN" becomes "sum-rpn" and then "sum", so the name does not end up as
    // "sum-rpn.rpn".
    if (n > 4 && std::strncmp(name + n - 4, "-rpn", 4) == 0) {
        n -= 4;
        while (n > 0 && name[n - 1] == '-') --n;
    }
    name[n] = '\0';
    std::snprintf(out, 96, "%s.rpn", n ? name : "program");
}

}  // namespace quav
