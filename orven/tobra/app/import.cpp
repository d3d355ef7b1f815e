// Importing an account: the otpauth:// URI of a text file, or of a QR image
// decoded by zbarimg, fills the account form.
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/files.h"
#include "orven/plat/run.h"
#include "orven/tobra/app/state.h"
#include "orven/tobra/core/otpauth.h"
#include "orven/tobra/core/secure_buffer.h"

namespace {

// Room for pages of notes around the URI line; whatever lies beyond is
// noticed, so a URI line that the limit cuts is refused, never imported cut.
constexpr size_t kTextMax = 65535;

bool has_text_extension(const char* path) {
    const char* dot = strrchr(path, '.');
    return dot && (strcasecmp(dot, ".txt") == 0 || strcasecmp(dot, ".uri") == 0 || strcasecmp(dot, ".otpauth") == 0);
}

// Read straight into out: a stdio buffer would keep a copy of the secret in
// freed memory. The dialog lists FIFOs and devices too: they are refused
// without blocking. length: the bytes read, NULs included; cut: the file
// goes on beyond what out holds.
bool read_text_file(const char* path, char* out, size_t size, size_t* length, bool* cut) {
    out[0] = '\0';
    *length = 0;
    *cut = false;
    base::UniqueFd fd = base::open_regular_for_reading(path);
    if (!fd) return false;
    size_t n = 0;
    bool at_end = false;
    while (n < size - 1 && !at_end) {
        ssize_t got = read(fd.get(), out + n, size - 1 - n);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        at_end = got == 0;
        n += static_cast<size_t>(got);
    }
    out[n] = '\0';
    *length = n;
    if (!at_end) {  // out is full: one byte more tells whether the file goes on
        char more;
        ssize_t got;
        do got = read(fd.get(), &more, 1);
        while (got < 0 && errno == EINTR);
        tobra::wipe(&more, 1);
        if (got < 0) return false;
        *cut = got > 0;
    }
    return true;
}

// zbarimg's output for the image, of `length` bytes (a code may hold NULs);
// msg set on failure. The path is passed so that a name starting with '-'
// cannot be read as an option.
bool scan_qr_image(const char* path, char* out, size_t size, size_t* length, char* msg) {
    if (!orven_have_cmd("zbarimg")) {
        tobra::set_message(msg, tobra::msg_size, "Install zbarimg to scan QR images, or import a .uri/.txt file");
        return false;
    }
    std::string arg = path[0] == '/' ? std::string(path) : std::string("./") + path;
    const char* argv[] = {"zbarimg", "--quiet", "--raw", arg.c_str(), nullptr};
    if (orven_run_cmd_capture(argv, out, size, 5000, length) != 0) {
        tobra::set_message(msg, tobra::msg_size, "No valid QR code found in image");
        return false;
    }
    return true;
}

// Parses the first otpauth line of text into entry; msg set on failure.
// text_cut: a read limit cut the text.
bool parse_first_uri(std::string_view text, bool text_cut, tobra_entry* entry, char* msg) {
    char line[tobra::uri_max + 1];
    const tobra::uri_line found = tobra::find_otpauth_line(text, line, text_cut);
    bool ok = false;
    if (found == tobra::uri_line::found)
        ok = orven_tobra_parse_otpauth_uri(line, entry, msg);
    else if (found == tobra::uri_line::none)
        tobra::set_message(msg, tobra::msg_size, "No otpauth:// URI found");
    else
        tobra::set_cut_uri_message(msg, tobra::msg_size, found);
    tobra::wipe(line, sizeof line);
    return ok;
}

}  // namespace

void tobra_trigger_import_dialog(tobra_state* st) {
    tobra::touch(st);
    const char* home = getenv("HOME");
    tovui_open_file_dialog(st->window, tovui_tr("Import QR Image or .uri File"), home && *home ? home : ".",
                           ".png,.jpg,.jpeg,.webp,.bmp,.pnm,.uri,.txt,.otpauth", on_import_file_done, st);
}

void on_import_file_done(tovui_window*, bool ok, const char* path, void* ctx) {
    auto* st = static_cast<tobra_state*>(ctx);
    tobra::touch(st);
    if (!ok || !path || !*path || !st->vault.unlocked) {
        tobra::redraw(st);
        return;
    }
    tobra::secure_buffer text(kTextMax + 1);
    char msg[tobra::msg_size] = {};
    tobra_entry entry;
    tobra::entry_reset(&entry);
    bool done = false;
    size_t length = 0;  // of the text, NUL bytes included
    if (!text.ok()) {
        tobra::set_message(msg, sizeof msg, "Import failed");
    } else if (has_text_extension(path)) {
        bool cut = false;
        if (!read_text_file(path, text.chars(), text.size(), &length, &cut))
            tobra::set_message(msg, sizeof msg, "Failed to read file");
        else
            done = parse_first_uri(std::string_view(text.chars(), length), cut, &entry, msg);
    } else if (scan_qr_image(path, text.chars(), text.size(), &length, msg)) {
        done = parse_first_uri(std::string_view(text.chars(), length), tobra::may_be_cut(length, text.size()), &entry,
                               msg);
    }
    if (done) {
        if (st->view != tobra_view::VIEW_FORM) tobra_open_form(st, -1);
        tobra_apply_entry_to_form(st, &entry, false);
        tobra::toast(st, "Imported account — review and Save", 2000);
    } else {
        if (!msg[0]) tobra::set_message(msg, sizeof msg, "Import failed");
        if (st->view == tobra_view::VIEW_FORM) {
            orven_tobra_copy_str(st->form_status, sizeof st->form_status, msg);
            tobra::show_form_status(st);
        } else if (st->window)
            tovui_show_toast(st->window, msg, 2600);
    }
    tobra::wipe(&entry, sizeof entry);
    tobra::redraw(st);
}
