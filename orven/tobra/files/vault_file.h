// Saving vault.enc and loading it: the file half of the vault.
#ifndef ORVEN_TOBRA_FILES_VAULT_FILE_H
#define ORVEN_TOBRA_FILES_VAULT_FILE_H
#include "orven/tobra/core/vault.h"
// Saves the whole unlocked vault under its stored key; false with a message.
bool orven_tobra_vault_save(const tobra_vault* vault, const char* path, char* msg);
namespace tobra {

// The save above, also giving the SHA-256 of the bytes written.
bool vault_write(const tobra_vault* vault, const char* path, char* msg, unsigned char digest[digest_size]);
void file_digest(const unsigned char* data, size_t size, unsigned char out[digest_size]);

// Reads the whole vault file at path, which must be a regular file of a
// vault's size and never a symbolic link; false with a message otherwise.
bool vault_read_file(const char* path, secure_buffer* file, char* msg);

// Reads the file at path and opens it with key. On ok the vault's entries
// and count are replaced and the file's digest is recorded (its key and
// flag are left to the caller); otherwise the vault is untouched and msg
// tells why.
tobra_load_result vault_load(const char* path, const char* key, tobra_vault* vault, char* msg);

}  // namespace tobra

#endif
