// orven-tobra: the TOTP/HOTP authenticator window.
#include <openssl/crypto.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/env.h"
#include "base/options.h"
#include "base/sigpipe.h"
#include "base/std_fds.h"
#include "orven/plat/locale.h"
#include "orven/tobra/app/state.h"
#include "orven/tobra/core/otp.h"

namespace {

// Printed to stdout for --help or -h, and main then returns 0 before the locale, the state or the
// window is set up.
constexpr char kUsage[] = "Usage: orven-tobra [--fullscreen | --vault PATH | --help]\n";

// Precedence: a non-empty --vault value, then ORVEN_TOBRA_VAULT_PATH, then vault.enc under
// XDG_DATA_HOME/orven/tobra, then under ~/.local/share/orven/tobra; snprintf cuts any longer path
// at size.
void resolve_vault_path(char* out, size_t size, const char* option) {
    const char* env = base::env_nonempty("ORVEN_TOBRA_VAULT_PATH");
    const char* data = base::env_nonempty("XDG_DATA_HOME");
    if (option && *option)
        snprintf(out, size, "%s", option);
    else if (env)
        snprintf(out, size, "%s", env);
    else if (data)
        snprintf(out, size, "%s/orven/tobra/vault.enc", data);
    else
        snprintf(out, size, "%s/.local/share/orven/tobra/vault.enc", base::home_dir().c_str());
}

// The state wipes itself before it is freed, whatever path main leaves by.
struct state_deleter {
    // The global is cleared before the delete, so on_atexit_wipe finds nothing and never touches
    // the freed state.
    void operator()(tobra_state* st) const {
        tobra_wipe_all(st);
        g_tobra_cleanup = nullptr;
        delete st;
    }
};

}  // namespace

// The first --help or -h ends the scan and the program; any argument that is neither --help nor
// --fullscreen and is not --vault is warned about and skipped.
int main(int argc, char** argv) {
    base::reserve_standard_fds();
    bool fullscreen = false;
    const char* vault_option = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(kUsage, stdout);
            return 0;
        }
        if (strcmp(argv[i], "--fullscreen") == 0 || strcmp(argv[i], "-f") == 0) {
            fullscreen = true;
            continue;
        }
        switch (base::option_value(argc, argv, i, "--vault", vault_option)) {
            case base::OptionValue::found:
                if (*vault_option) break;
                // An empty path, like none, leaves the vault to the environment and defaults.
                [[fallthrough]];
            case base::OptionValue::missing:
                base::warn(base::missing_value_line("orven-tobra", "--vault", "path"));
                break;
            case base::OptionValue::absent:
                base::warn(base::ignored_argument_line("orven-tobra", argv[i]));
                break;
        }
    }
    base::ignore_sigpipe();
    orven_i18n_setup();

    // With nothrow new a failed allocation returns 1 instead of throwing, and every later return
    // goes through state_deleter's wipe.
    std::unique_ptr<tobra_state, state_deleter> st(new (std::nothrow) tobra_state());
    if (!st) return 1;
    // Set before the atexit registration, so an exit at any later point still reaches this state.
    g_tobra_cleanup = st.get();
    // libcrypto registers its own exit-time cleanup when it first starts;
    // starting it before ours makes the wipe (which frees MAC state) run first.
    OPENSSL_init_crypto(0, nullptr);
    atexit(on_atexit_wipe);
    // Clears the vault record before the first check of it.
    tobra::wipe(&st->vault, sizeof st->vault);
    resolve_vault_path(st->vault_path, sizeof st->vault_path, vault_option);
    // -1 stands for no entry in each of these indices, as selection is set to -1 when the vault
    // has no accounts.
    st->selection = -1;
    st->form_index = -1;
    st->delete_index = -1;
    // The add-account form's defaults: 6 digits, a 30 s period and counter 0, the last two kept as
    // text.
    st->form_digits = 6;
    orven_tobra_copy_str(st->form_period, sizeof st->form_period, "30");
    orven_tobra_copy_str(st->form_counter, sizeof st->form_counter, "0");
    st->min_size_due = true;
    // A regular file at the vault path leads to the unlock screen; otherwise setup creates one.
    st->view = tobra::vault_file_exists(st.get()) ? tobra_view::VIEW_UNLOCK : tobra_view::VIEW_SETUP;

    st->window = tovui_create("orven-tobra", tovui_tr("ORVEN Tobra Authenticator"), 680, 520, fullscreen);
    if (!st->window) return 1;
    tovui_handlers handlers{on_draw, on_key, on_ptr, on_theme, on_resize};
    tovui_set_handlers(st->window, &handlers, st.get());
    tovui_set_close_handler(st->window, on_close, st.get());
    int status = tovui_run(st->window);
    tobra_wipe_all(st.get());
    tovui_destroy(st->window);
    // After the destroy, the helpers that check st->window (redraw, toast, the timer) do nothing.
    st->window = nullptr;
    return status;
}
