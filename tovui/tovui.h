// tovui: the suite's small UI toolkit (Xlib windows and input, cairo drawing,
// pango text) and its translation layer.
//
// C-style API usable from C++: plain records, free functions, callbacks that
// get the window first and `ctx` last. Every call takes the window first,
// except the drawing calls on a bare `cr`, the translation calls and
// tovui_utf8_pop_char. All lengths are device pixels. Single-threaded: the
// callbacks run only from inside tovui_run.
//
// Two libraries implement it: `tovui_i18n` (translations and locale only, no
// X, cairo or pango; headless programs link only this) and `tovui` (all the
// rest; links tovui_i18n).
#ifndef TOVUI_TOVUI_H
#define TOVUI_TOVUI_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "tovui/i18n/i18n.h"

// Kept free of Xlib.h and cairo.h so callers need neither.
struct _XDisplay;
typedef struct _cairo cairo_t;

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------- records

typedef struct tovui_window tovui_window;

typedef struct {
    int32_t x, y, w, h;
} tovui_rect;

// argb = A<<24 | R<<16 | G<<8 | B, each channel (uint)(c * 255 + 0.5).
typedef struct {
    double r, g, b, a;
    uint32_t argb;
} tovui_color;

typedef struct {
    tovui_rect rect;
    int32_t kind;
    int32_t index;
} tovui_hit;

// Pointer event types passed to on_ptr.
enum {
    TOVUI_PTR_PRESS = 0,
    TOVUI_PTR_MOTION = 1,
    TOVUI_PTR_RELEASE = 2,
    TOVUI_PTR_WHEEL_UP = 3,
    TOVUI_PTR_WHEEL_DOWN = 4
};

// Modifier bits of on_key's state (X11 key event state, passed through).
enum { TOVUI_MOD_SHIFT = 1, TOVUI_MOD_CONTROL = 4 };

// Keysyms of on_key that the programs name (X11 values). Printable keys
// arrive as their Latin-1 character, so 'q' or '/' need no name here.
enum {
    TOVUI_KEY_SPACE = 0x0020,
    TOVUI_KEY_ISO_LEFT_TAB = 0xfe20,
    TOVUI_KEY_BACKSPACE = 0xff08,
    TOVUI_KEY_TAB = 0xff09,
    TOVUI_KEY_RETURN = 0xff0d,
    TOVUI_KEY_ESCAPE = 0xff1b,
    TOVUI_KEY_HOME = 0xff50,
    TOVUI_KEY_LEFT = 0xff51,
    TOVUI_KEY_UP = 0xff52,
    TOVUI_KEY_RIGHT = 0xff53,
    TOVUI_KEY_DOWN = 0xff54,
    TOVUI_KEY_PAGE_UP = 0xff55,
    TOVUI_KEY_PAGE_DOWN = 0xff56,
    TOVUI_KEY_END = 0xff57,
    TOVUI_KEY_KP_ENTER = 0xff8d,
    TOVUI_KEY_KP_MULTIPLY = 0xffaa,
    TOVUI_KEY_KP_ADD = 0xffab,
    TOVUI_KEY_KP_SEPARATOR = 0xffac,  // the decimal key of comma layouts (de, fr) with NumLock on
    TOVUI_KEY_KP_SUBTRACT = 0xffad,
    TOVUI_KEY_KP_DECIMAL = 0xffae,
    TOVUI_KEY_KP_DIVIDE = 0xffaf,
    TOVUI_KEY_KP_0 = 0xffb0,
    TOVUI_KEY_KP_9 = 0xffb9,
    TOVUI_KEY_F1 = 0xffbe,
    TOVUI_KEY_F2 = 0xffbf,
    TOVUI_KEY_F3 = 0xffc0,
    TOVUI_KEY_F4 = 0xffc1,
    TOVUI_KEY_F5 = 0xffc2,
    TOVUI_KEY_DELETE = 0xffff
};

// Any member may be NULL.
typedef struct {
    void (*on_draw)(tovui_window*, cairo_t*, int w, int h, void* ctx);
    void (*on_key)(tovui_window*, uint32_t keysym, uint32_t state, const char* utf8, void* ctx);
    void (*on_ptr)(tovui_window*, int type, int x, int y, int button, void* ctx);
    void (*on_theme)(tovui_window*, void* ctx);
    void (*on_resize)(tovui_window*, int w, int h, void* ctx);
} tovui_handlers;

// Colour slots of tovui_theme_data.colors (3, 8 and 10-13 are spare but
// always filled).
enum {
    TOVUI_BG = 0,
    TOVUI_SURFACE = 1,
    TOVUI_TOOLBAR = 2,
    TOVUI_PANEL = 4,
    TOVUI_PANE = 5,
    TOVUI_ROW_ALT = 6,
    TOVUI_DISPLAY = 7,
    TOVUI_BUTTON = 9,
    TOVUI_TEXT_LABEL = 14,
    TOVUI_TEXT = 15,
    TOVUI_TEXT_MUTED = 16,
    TOVUI_ACCENT = 17,
    TOVUI_ON_ACCENT = 18,
    TOVUI_FOCUS = 19,
    TOVUI_COLOR20 = 20,
    TOVUI_COLOR21 = 21,
    TOVUI_BORDER = 22,
    TOVUI_DIVIDER = 23,
    TOVUI_COLOR24 = 24,
    TOVUI_COLOR25 = 25,
    TOVUI_COLOR26 = 26,
    TOVUI_DANGER = 27,
    TOVUI_COLOR_SLOTS = 28
};

typedef struct {
    char font_family[64];   // may be empty: callers pick their own family
    int32_t base_font_px;   // <= 0: unset
    double text_scale;      // <= 0 means 1
    tovui_color colors[28];
} tovui_theme_data;

// Colour from channels in 0..1 (clamped), with argb packed.
tovui_color tovui_color_rgba(double r, double g, double b, double a);
// Colour from a packed 0xAARRGGBB value.
tovui_color tovui_color_from_argb(uint32_t argb);

// Contrast ratio (1..21) of two colours by their relative luminance; alpha
// is ignored.
double tovui_contrast_ratio(tovui_color a, tovui_color b);
// The least ratio a text needs: 3 for large text (24 px, or 18.66 px bold,
// and larger), else 4.5.
double tovui_min_contrast(int px, bool bold);
// `ink` when it reaches min_ratio on `fill`, else the colour nearest to it
// on the way to black or white that reaches min_ratio + 0.1 (min_ratio, or
// black or white, at worst). The result's channels are whole bytes, so it
// is drawn exactly as its argb says.
tovui_color tovui_readable_ink(tovui_color ink, tovui_color fill, double min_ratio);

// -------------------------------------------------------- window and loop

// NULL when no display can be opened. Sizes are nominal (scaled to device
// px). Maps the window; calls no callback.
tovui_window* tovui_create(const char* app_id, const char* title, int w, int h, bool fullscreen);
void tovui_set_handlers(tovui_window* win, const tovui_handlers* handlers, void* ctx);
// On a close request: no handler or handler returning 1 ends the loop with
// status 0; 0 keeps the window open.
void tovui_set_close_handler(tovui_window* win, int (*fn)(tovui_window*, void* ctx), void* ctx);
// Runs until tovui_quit or close; returns the exit status.
int tovui_run(tovui_window* win);
// Ends the loop once the current callback returns. Safe from any callback.
void tovui_quit(tovui_window* win, int status);
void tovui_destroy(tovui_window* win);
void tovui_set_title(tovui_window* win, const char* title);
// Marks the window dirty; the loop paints once before it next blocks.
void tovui_request_redraw(tovui_window* win);
int tovui_width(tovui_window* win);
int tovui_height(tovui_window* win);
double tovui_scale(tovui_window* win);
int tovui_scale_px(tovui_window* win, int nominal);
int tovui_touch_row_px(tovui_window* win, int nominal);
// Never NULL.
const tovui_theme_data* tovui_theme(tovui_window* win);
// One repeating timer per window: a new call replaces it, ms <= 0 or a NULL
// fn stops it. The callback may stop or replace the timer or quit.
void tovui_set_timer_ms(tovui_window* win, int ms, void (*fn)(tovui_window*, void* ctx), void* ctx);
// The window's X connection, or NULL.
struct _XDisplay* tovui_display(tovui_window* win);
// The size of the window's screen, device px.
void tovui_screen_size(tovui_window* win, int* w, int* h);
// Asks for a new size, device px, kept within the screen and at least the
// minimum size. The size changes (and on_resize runs) once the X server
// answers.
void tovui_resize(tovui_window* win, int w, int h);
// The smallest size, device px, a user may give the window
// (WM_NORMAL_HINTS); kept within the screen. A window now smaller grows to
// it. Programs set it again when their text scale changes; asking for the
// same size again costs nothing.
void tovui_set_min_size(tovui_window* win, int w, int h);

// ---------------------------------------------------------------- drawing

void tovui_fill_rect(cairo_t* cr, tovui_rect rect, tovui_color color);
void tovui_fill_round(cairo_t* cr, tovui_rect rect, double radius, tovui_color color);
void tovui_stroke_round(cairo_t* cr, tovui_rect rect, double radius, double line_width, tovui_color color);
// Drawing takes a colour's red, green and blue from its argb and its alpha
// from `a`: an opaque colour lands on the surface exactly as argb says.
void tovui_set_source(cairo_t* cr, tovui_color color);
// One line, clipped to rect, vertically centred, ellipsized at the end.
// size_step -5..3; align 0 left, 1 centre, 2 right.
void tovui_draw_text(cairo_t* cr, const tovui_theme_data* theme, tovui_rect rect, const char* utf8,
                     int size_step, bool bold, int align, tovui_color color);
// Device pixel size of a text size step (-5..3) under the theme.
int tovui_text_px(const tovui_theme_data* theme, int size_step);
// For a text a program lays out and shows itself: tells the toolkit's text
// log (the test hook TOVUI_TEXT_LOG) what goes where, before it is drawn.
// `ink` is the text's pixel box; cut: the text does not show whole.
void tovui_note_text(cairo_t* cr, tovui_rect ink, const char* utf8, int px, bool bold, tovui_color color, bool cut);
// Width in pixels tovui_draw_text needs to show the text uncut; 0 for none.
int tovui_text_width(cairo_t* cr, const tovui_theme_data* theme, const char* utf8, int size_step, bool bold);
// `reserved` is always NULL.
void tovui_draw_header(tovui_window* win, cairo_t* cr, const void* reserved, const char* title,
                       const char* subtitle);
void tovui_draw_button(tovui_window* win, cairo_t* cr, tovui_rect rect, const char* label, int kind,
                       int index, bool primary, bool selected, bool focused);
void tovui_draw_input(tovui_window* win, cairo_t* cr, tovui_rect rect, const char* placeholder,
                      const char* text, bool masked, bool focused, int kind, int index);
// The least widths, device px, at which the header, a button and an input
// field show their texts whole (the field's placeholder, with its caret
// when focused); for a program's minimum size.
int tovui_header_width(tovui_window* win, cairo_t* cr, const char* title, const char* subtitle);
int tovui_button_width(tovui_window* win, cairo_t* cr, const char* label, bool primary);
int tovui_input_width(tovui_window* win, cairo_t* cr, const char* placeholder, bool focused);
void tovui_draw_toggle(tovui_window* win, cairo_t* cr, tovui_rect rect, const char* label, bool on,
                       int kind, int index, bool focused);
void tovui_draw_toast(tovui_window* win, cairo_t* cr);

// ----------------------------------------------------------- hit regions

void tovui_hit_add(tovui_window* win, tovui_rect rect, int kind, int index);
// The last added hit containing the point, or NULL. Valid until the hit
// list next changes.
const tovui_hit* tovui_hit_test(tovui_window* win, int x, int y);
void tovui_hits_clear(tovui_window* win);

// ----------------------------------------------------------------- toasts

void tovui_show_toast(tovui_window* win, const char* text, int ms);

// ------------------------------------------------- clipboard, UTF-8 helper

// Reads the CLIPBOARD as text into buf (NUL-terminated, cut on a character
// boundary). False with buf = "" when there is no text.
bool tovui_clipboard_get(tovui_window* win, char* buf, size_t size);
// The same, keeping a NUL byte of the text as a byte of it: *len (when not
// NULL) is the length of what buf holds, which a NUL would hide.
bool tovui_clipboard_get_bytes(tovui_window* win, char* buf, size_t size, size_t* len);
// Removes the last UTF-8 character in place.
void tovui_utf8_pop_char(char* buf);

// ----------------------------------------------------------- file dialogs

// Called once, later, from the loop: ok with the full path, or false with
// path NULL.
typedef void (*tovui_file_done_fn)(tovui_window*, bool ok, const char* path, void* ctx);
// ext_filter: comma list of extensions with dot (".png,.jpg"); NULL or ""
// shows every file.
void tovui_open_file_dialog(tovui_window* win, const char* title, const char* start_dir,
                            const char* ext_filter, tovui_file_done_fn done, void* ctx);
void tovui_save_file_dialog(tovui_window* win, const char* title, const char* start_dir,
                            const char* suggested_name, const char* ext_filter, const char* default_ext,
                            tovui_file_done_fn done, void* ctx);

// --------------------------------------------- translations and locale

// As tovui_i18n_set_locale (tovui/i18n/i18n.h), then redraws the window.
// Never calls on_theme.
void tovui_set_locale(tovui_window* win, const char* code_or_null);

#ifdef __cplusplus
}
#endif

#endif
