// The in-window modal file dialog (open and save): drawn over the program's
// frame, driven by keys and pointer, answered through a deferred completion.
#ifndef TOVUI_DIALOG_FILE_DIALOG_H
#define TOVUI_DIALOG_FILE_DIALOG_H

#include "tovui/core/hit_list.h"
#include "tovui/dialog/dir_listing.h"
#include "tovui/tovui.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovui {

struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string start_dir;
    std::string suggested_name;
    std::string filter;
    std::string default_ext;
    tovui_file_done_fn done = nullptr;
    void* ctx = nullptr;
};

// How the user answered: ok with the full path, or cancelled.
struct FileDialogAnswer {
    bool ok = false;
    std::string path;
};

class FileDialog {
public:
    explicit FileDialog(FileDialogRequest req);

    const FileDialogRequest& request() const { return req_; }
    void draw(tovui_window* win, cairo_t* cr);
    // Both may answer the dialog; the window then closes it and runs the completion.
    void on_key(uint32_t keysym, uint32_t state, const std::string& text);
    void on_ptr(int type, int x, int y, int button);
    const std::optional<FileDialogAnswer>& answer() const { return answer_; }

private:
    enum Hit { kRow = 1, kField = 2, kCancel = 3, kAccept = 4, kPanel = 5 };

    void enter(const std::string& dir);
    void select(int index, bool copy_to_field);
    void scroll_by(int rows);
    void activate_field();
    void activate_row(int index);
    void finish(bool ok, const std::string& path);

    FileDialogRequest req_;
    std::string dir_;
    std::vector<DirEntry> entries_;
    std::string field_;
    std::string error_;
    int selected_ = -1;
    int first_ = 0;
    int visible_rows_ = 8;
    HitList hits_;
    std::optional<FileDialogAnswer> answer_;
};

}  // namespace tovui

#endif
