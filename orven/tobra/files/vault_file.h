// Saving vault.enc and loading it: the file half of the vault.
#ifndef ORVEN_TOBRA_FILES_VAULT_FILE_H
#define ORVEN_TOBRA_FILES_VAULT_FILE_H
#include "orven/tobra/core/vault.h"
// Saves the whole unlocked vault under its stored key; false with a message.
bool orven_tobra_vault_save(const tobra_vault* vault, const char* path, char* msg);
namespace tobra {

// Reads the file at path and opens it with key. On ok the vault's entries
// and count are replaced (its key and flag are left to the caller);
// otherwise the vault is untouched and msg tells why.
tobra_load_result vault_load(const char* path, const char* key, tobra_vault* vault, char* msg);

}  // namespace tobra

#endif
