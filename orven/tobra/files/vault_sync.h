// Saving one window's change when another window on the same vault.enc may
// have saved since this one last read or wrote it. Each save checks the
// file against the digest this window recorded and writes under an
// exclusive lock on "<vault>.lock", so two saves at the same instant cannot
// both pass the check. A file that changed but still opens with this
// window's key is read back, this window's one change is applied to it by
// account id, and that merged list is saved; a file that no longer opens
// is never written.
#ifndef ORVEN_TOBRA_FILES_VAULT_SYNC_H
#define ORVEN_TOBRA_FILES_VAULT_SYNC_H
#include "orven/tobra/core/vault.h"
namespace tobra {

enum class vault_change_kind { create, add, update, remove, counter_step, rekey };

struct vault_change {
    vault_change_kind kind;
    // The account changed (add, update, remove, counter_step).
    const char* id = nullptr;
    // rekey: the key the file was last read or written with; the vault
    // already holds the new one.
    const char* previous_key = nullptr;
    // update: the user left the HOTP counter as it was, so a counter that
    // another window has stepped since is kept and never set back.
    bool counter_untouched = false;
};

enum class vault_save_result { saved, failed, changed_elsewhere };

// Saves a vault that already carries the change. On saved the vault may
// hold other windows' accounts too; otherwise it is untouched and msg says
// why.
vault_save_result vault_save_change(tobra_vault* vault, const char* path, const vault_change& change, char* msg);

// Test seam: how long a save waits for another window's lock (10 s by
// default); gives the wait it replaces. Tests shorten it; the program never
// calls it.
int set_lock_wait_for_testing(int ms);

}  // namespace tobra
#endif
