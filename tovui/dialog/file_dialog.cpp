/*
 * Runs the modal open and save dialog as a state machine over the current directory, its listing,
 * a selection, a scroll offset and a typed field. Keys and pointer presses change that state
 * through select, enter and the two activate paths. Whichever path settles the dialog stores an
 * answer through finish for the window to read. draw repaints everything each frame, rebuilds the
 * dialog's hit list and recomputes how many rows fit, and select and scroll_by then rely on that
 * count.
 */
#include "tovui/dialog/file_dialog.h"

#include "tovui/core/window_parts.h"
#include "tovui/frame.h"

#include <algorithm>
#include <sys/stat.h>

namespace tovui {

namespace {

// stat follows links, so a link to a folder counts as a folder.
bool is_dir(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// enter runs first, so a save dialog's field takes the suggested name after the listing has been
// reset.
FileDialog::FileDialog(FileDialogRequest req) : req_(std::move(req)) {
    enter(start_directory(req_.start_dir.c_str()));
    if (req_.save) field_ = req_.suggested_name;
}

// Row indices refer to the old listing, so each directory change drops the selection, the scroll
// position and the error.
void FileDialog::enter(const std::string& dir) {
    dir_ = dir;
    entries_ = list_dir(dir_, req_.filter);
    selected_ = -1;
    first_ = 0;
    error_.clear();
}

// Clamps the index and scrolls just far enough to show the row: with 8 visible rows and first_ at
// 0, selecting 10 sets first_ to 3.
void FileDialog::select(int index, bool copy_to_field) {
    if (entries_.empty()) return;
    selected_ = std::clamp(index, 0, static_cast<int>(entries_.size()) - 1);
    if (selected_ < first_) first_ = selected_;
    if (selected_ >= first_ + visible_rows_) first_ = selected_ - visible_rows_ + 1;
    if (copy_to_field) field_ = entries_[static_cast<size_t>(selected_)].name;
}

// Example: 20 entries and 8 visible rows allow first_ from 0 to 12.
void FileDialog::scroll_by(int rows) {
    int max_first = std::max(0, static_cast<int>(entries_.size()) - visible_rows_);
    first_ = std::clamp(first_ + rows, 0, max_first);
}

void FileDialog::finish(bool ok, const std::string& path) { answer_ = FileDialogAnswer{ok, path}; }

// A folder is entered and the field reset, which keeps the dialog open; a file answers it.
void FileDialog::activate_row(int index) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    const DirEntry& e = entries_[static_cast<size_t>(index)];
    std::string path = join_path(dir_, e.name);
    if (e.is_dir) {
        enter(path);
        field_ = req_.save ? req_.suggested_name : std::string{};
        return;
    }
    finish(true, path);
}

// An empty field acts on the selected row, and a typed folder is entered. Opening needs an
// existing regular file. Saving needs an existing parent folder and adds the default extension.
void FileDialog::activate_field() {
    if (field_.empty()) {
        if (selected_ >= 0) activate_row(selected_);
        return;
    }
    std::string path = join_path(dir_, field_);
    if (is_dir(path)) {
        enter(path);
        field_ = req_.save ? req_.suggested_name : std::string{};
        return;
    }
    if (!req_.save) {
        if (is_file(path)) finish(true, path);
        else error_ = tovui_tr("No such file");
        return;
    }
    // join_path strips a trailing slash, so the raw field is checked here to reject a folder name
    // that does not exist.
    if (field_.back() == '/') {
        error_ = tovui_tr("No such folder");
        return;
    }
    // The cut keeps at least one byte: "/a/b.txt" gives "/a", and "/b.txt" gives "/".
    std::string parent = path.substr(0, std::max<size_t>(1, path.find_last_of('/')));
    if (!is_dir(parent)) {
        error_ = tovui_tr("No such folder");
        return;
    }
    finish(true, with_default_ext(path, req_.default_ext));
}

// Every key clears the error, so a message lasts until the next key.
void FileDialog::on_key(uint32_t keysym, uint32_t state, const std::string& text) {
    error_.clear();
    switch (keysym) {
    case TOVUI_KEY_ESCAPE:
        finish(false, {});
        return;
    case TOVUI_KEY_RETURN:
    case TOVUI_KEY_KP_ENTER:
        activate_field();
        return;
    case TOVUI_KEY_UP:
        // With nothing selected, each arrow or page key picks the first row; select clamps past
        // either end.
        select(selected_ < 0 ? 0 : selected_ - 1, true);
        return;
    case TOVUI_KEY_DOWN:
        select(selected_ < 0 ? 0 : selected_ + 1, true);
        return;
    case TOVUI_KEY_PAGE_UP:
        select(selected_ < 0 ? 0 : selected_ - visible_rows_, true);
        return;
    case TOVUI_KEY_PAGE_DOWN:
        select(selected_ < 0 ? 0 : selected_ + visible_rows_, true);
        return;
    case TOVUI_KEY_BACKSPACE:
        // The helper cuts the last UTF-8 character by writing a NUL in place, so the length is
        // then reset to that NUL.
        tovui_utf8_pop_char(field_.data());
        field_.resize(std::char_traits<char>::length(field_.c_str()));
        return;
    default:
        break;
    }
    if ((state & TOVUI_MOD_CONTROL) && (keysym == 'u' || keysym == 'U')) {
        field_.clear();
        return;
    }
    // Typed text is kept only while the field stays under 4096 bytes.
    if (!text.empty() && field_.size() + text.size() < 4096) field_ += text;
}

// The wheel scrolls three rows without moving the selection. A press on a row selects it, and a
// press on the row already selected activates it.
void FileDialog::on_ptr(int type, int x, int y, int /*button*/) {
    if (type == TOVUI_PTR_WHEEL_UP || type == TOVUI_PTR_WHEEL_DOWN) {
        scroll_by(type == TOVUI_PTR_WHEEL_UP ? -3 : 3);
        return;
    }
    if (type != TOVUI_PTR_PRESS) return;
    const tovui_hit* hit = hits_.test(x, y);
    if (!hit) return;
    switch (hit->kind) {
    case kRow:
        if (hit->index == selected_) activate_row(hit->index);
        else select(hit->index, true);
        return;
    case kCancel:
        finish(false, {});
        return;
    case kAccept:
        activate_field();
        return;
    default:
        return;
    }
}

void FileDialog::draw(tovui_window* win, cairo_t* cr) {
    // Hits are rebuilt on every frame, so presses are tested against what was last drawn.
    hits_.clear();
    auto s = [win](int n) { return tovui_scale_px(win, n); };
    const tovui_frame f = tovui_frame::of(win, cr, tovui_width(win), tovui_height(win));
    const tovui_color* c = f.theme->colors;
    tovui_fill_rect(cr, {0, 0, f.w, f.h}, tovui_color_rgba(0, 0, 0, 0.5));

    int margin = s(16);
    int pw = std::min(f.w - 2 * margin, s(560));
    int ph = std::min(f.h - 2 * margin, s(440));
    tovui_rect panel{(f.w - pw) / 2, (f.h - ph) / 2, pw, ph};
    tovui_fill_round(cr, panel, s(8), c[TOVUI_SURFACE]);
    tovui_stroke_round(cr, panel, s(8), 1, c[TOVUI_BORDER]);
    hits_.add(panel, kPanel, 0);

    int pad = s(12);
    int x = panel.x + pad, w = panel.w - 2 * pad;
    int y = panel.y + s(6);
    tovui_draw_text(cr, f.theme, {x, y, w, s(30)}, req_.title.c_str(), 0, true, 0, c[TOVUI_TEXT]);
    y += s(30);
    f.text({x, y, w, s(20)}, dir_.c_str(), -2, false, 0, TOVUI_TEXT_MUTED, TOVUI_SURFACE);
    y += s(22);

    int row_h = s(26);
    int bottom_h = s(38) + s(8) + s(36) + s(18) + pad;
    tovui_rect list{x, y, w, std::max(row_h, panel.y + panel.h - bottom_h - y)};
    tovui_fill_rect(cr, list, c[TOVUI_PANE]);
    // The row count is known only here, so keys use the value from the last frame; scroll_by(0)
    // reclamps first_ to the new count.
    visible_rows_ = std::max(1, list.h / row_h);
    scroll_by(0);
    for (int i = 0; i < visible_rows_; ++i) {
        int idx = first_ + i;
        if (idx >= static_cast<int>(entries_.size())) break;
        const DirEntry& e = entries_[static_cast<size_t>(idx)];
        tovui_rect row{list.x, list.y + i * row_h, list.w, row_h};
        bool sel = idx == selected_;
        tovui_color fill = sel ? c[TOVUI_ACCENT] : i % 2 == 1 ? c[TOVUI_ROW_ALT] : c[TOVUI_PANE];
        // The list pane already shows through the even rows.
        if (sel || i % 2 == 1) tovui_fill_rect(cr, row, fill);
        std::string label = e.is_dir && e.name != ".." ? e.name + "/" : e.name;
        f.text({row.x + s(8), row.y, row.w - s(16), row.h}, label.c_str(), -1, e.is_dir, 0,
               sel ? c[TOVUI_ON_ACCENT] : e.is_dir ? c[TOVUI_COLOR20] : c[TOVUI_TEXT], fill);
        hits_.add(row, kRow, idx);
    }
    if (static_cast<int>(entries_.size()) > visible_rows_) {
        int total = static_cast<int>(entries_.size());
        // Example: 40 entries, 10 rows and a 260 px list give a 65 px thumb, which moves over the
        // remaining 195 px as first_ goes from 0 to 30.
        int bar_h = std::max(s(12), list.h * visible_rows_ / total);
        int bar_y = list.y + (list.h - bar_h) * first_ / std::max(1, total - visible_rows_);
        tovui_fill_round(cr, {list.x + list.w - s(5), bar_y, s(4), bar_h}, s(2), c[TOVUI_TEXT_MUTED]);
    }
    y = list.y + list.h + s(8);

    // The widget calls register their hits in the program's list; keep that list as the program left it.
    size_t program_hits = window_hits(win).size();
    tovui_rect field{x, y, w, s(36)};
    tovui_draw_input(win, cr, field, req_.save ? tovui_tr("File name") : tovui_tr("Type a path or pick a file"),
                     field_.c_str(), false, true, kField, 0);
    hits_.add(field, kField, 0);
    y += s(36);
    f.text({x, y, w, s(18)}, error_.c_str(), -2, false, 0, TOVUI_DANGER, TOVUI_SURFACE);
    y += s(18);

    int bw = s(96), bh = s(34);
    tovui_rect accept{panel.x + panel.w - pad - bw, y + s(2), bw, bh};
    tovui_rect cancel{accept.x - s(8) - bw, y + s(2), bw, bh};
    tovui_draw_button(win, cr, cancel, tovui_tr("Cancel"), kCancel, 0, false, false, false);
    tovui_draw_button(win, cr, accept, req_.save ? tovui_tr("Save") : tovui_tr("Open"), kAccept, 0, true, false,
                      false);
    // Drops the hits that the input and buttons added to the window's list; the dialog keeps its
    // own copies.
    window_hits(win).truncate(program_hits);
    // These are added after the panel, so the last-added rule lets them win over it.
    hits_.add(cancel, kCancel, 0);
    hits_.add(accept, kAccept, 0);
}

}  // namespace tovui
