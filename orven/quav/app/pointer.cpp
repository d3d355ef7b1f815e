// The pointer: press and release on the same area, drag scrolling, wheel.
#include <cstdlib>

#include "orven/quav/app/app.h"
#include "orven/quav/app/layout.h"

namespace quav {

namespace {

// Maps a list to the app field holding its scroll offset; any list other than the four named ones,
// such as LIST_NONE, gives null.
int* scroll_of(quav_app* app, quav_list list) {
    switch (list) {
        case quav_list::LIST_PRGM: return &app->prgm_scroll;
        case quav_list::LIST_REGS: return &app->reg_scroll;
        case quav_list::LIST_FILES: return &app->file_scroll;
        case quav_list::LIST_FUNCS: return &app->func_scroll;
        default: return nullptr;
    }
}

// A missing hit counts as HIT_NONE, so callers can compare kinds without a separate null check.
quav_hit_kind kind_of(const tovui_hit* hit) {
    return hit ? static_cast<quav_hit_kind>(hit->kind) : quav_hit_kind::HIT_NONE;
}

}  // namespace

// Event types: 0 is a press, 1 motion, 2 a release, and 3 and 4 are wheel steps. A press only
// records what it hit; the action runs on release, and only if the pointer ends on the same target
// without having dragged.
void on_ptr(tovui_window* win, int type, int x, int y, int button, void* ctx) {
    quav_app* app = static_cast<quav_app*>(ctx);
    switch (type) {
        case 0: {  // press
            // Only button 1 starts or ends a press; releases of other buttons leave the recorded
            // press alone.
            if (button != 1) return;
            const tovui_hit* hit = tovui_hit_test(win, x, y);
            app->press_kind = kind_of(hit);
            app->press_index = hit ? hit->index : 0;
            // The start y and scroll offset are kept, so each motion sets the offset from the
            // press point instead of adding up small steps.
            app->drag_list = list_at_point(app, x, y);
            app->drag_y0 = y;
            int* scroll = scroll_of(app, app->drag_list);
            app->drag_scroll0 = scroll ? *scroll : 0;
            // A press starts as a tap; it turns into a drag only once the travel passes the
            // threshold, so slight jitter still counts as a click.
            app->dragging = false;
            tovui_request_redraw(win);
            break;
        }
        case 1: {  // motion
            if (app->drag_list != quav_list::LIST_NONE) {
                int travel = y - app->drag_y0;
                // Once set, dragging stays on until release, even if the pointer comes back near
                // its start.
                if (std::abs(travel) > tovui_scale_px(win, layout::kDragThreshold)) app->dragging = true;
                if (app->dragging) {
                    // Row pitch in device px, with a floor of 8 px for the division below.
                    int row = tovui_touch_row_px(
                        win, app->drag_list == quav_list::LIST_FILES ? layout::kFileRowPitch : layout::kRowPitch);
                    if (row < 8) row = 8;
                    int* scroll = scroll_of(app, app->drag_list);
                    *scroll = app->drag_scroll0 - travel / row;
                    scroll_list_by(app, app->drag_list, 0);
                    tovui_request_redraw(win);
                }
                break;
            }
            const tovui_hit* hit = tovui_hit_test(win, x, y);
            quav_hit_kind kind = kind_of(hit);
            int index = hit ? hit->index : 0;
            // Hover is tracked only when no list drag is held, and a redraw is asked for only when
            // the hovered target changes.
            if (kind != app->hover_kind || index != app->hover_index) {
                app->hover_kind = kind;
                app->hover_index = index;
                tovui_request_redraw(win);
            }
            break;
        }
        case 2: {  // release
            if (button != 1) return;
            // The press is copied and then cleared before any action runs, so the next press
            // starts fresh whichever branch is taken.
            quav_hit_kind kind = app->press_kind;
            int index = app->press_index;
            bool dragged = app->dragging;
            app->press_kind = quav_hit_kind::HIT_NONE;
            app->press_index = 0;
            app->drag_list = quav_list::LIST_NONE;
            app->dragging = false;
            const tovui_hit* hit = tovui_hit_test(win, x, y);
            if (hit && !dragged && kind != quav_hit_kind::HIT_NONE && kind_of(hit) == kind && hit->index == index) {
                execute_hit(win, app, kind, index);
            } else if (!hit && app->focus != quav_focus::FOCUS_NONE && app->modal != quav_modal_kind::MODAL_SAVE) {
                app->focus = quav_focus::FOCUS_NONE;
            }
            tovui_request_redraw(win);
            break;
        }
        case 3:
        case 4: {
            quav_list list = list_at_point(app, x, y);
            if (list != quav_list::LIST_NONE) {
                // Wheel steps move the list under the pointer by three rows: type 3 moves back and
                // type 4 moves forward.
                scroll_list_by(app, list, type == 3 ? -3 : 3);
                tovui_request_redraw(win);
            }
            break;
        }
        default: break;
    }
}

}  // namespace quav
