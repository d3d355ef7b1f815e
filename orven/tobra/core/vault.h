// vault.enc: the encrypted file that holds every account and its plaintext
// payload (saving and loading the file: files/vault_file.h).
//
//   "TOBRAV01" | PBKDF2 rounds (u32 BE) | salt[16] | nonce[12] | ciphertext | tag[16]
//
// The 40-byte header is the AES-256-GCM additional data; the key is
// PBKDF2-HMAC-SHA256 of the master key text.
#ifndef ORVEN_TOBRA_CORE_VAULT_H
#define ORVEN_TOBRA_CORE_VAULT_H
#include <cstddef>
#include <cstdint>
#include "orven/tobra/core/entry.h"
#include "orven/tobra/core/secure_buffer.h"
// How a load ended: only a failure at or after decryption counts against
// the unlock throttle.
enum class tobra_load_result { LOAD_OK, LOAD_FAILED, LOAD_WRONG_KEY };

namespace tobra {

constexpr size_t header_size = 40;
constexpr size_t tag_size = 16;
constexpr size_t min_file = 60;
constexpr size_t max_file = 1048576;
constexpr uint32_t save_rounds = 150000;
constexpr uint32_t min_rounds = 10000;
constexpr uint32_t max_rounds = 5000000;
// PBKDF2-HMAC-SHA256 of the master key text into the 32-byte AES key.
bool derive_vault_key(const char* master, const unsigned char salt[16], uint32_t rounds, unsigned char out[32]);
// Test seam: the round count that later saves write (the default is
// save_rounds; values below min_rounds are raised to it). Unit
// tests lower it to keep hundreds of saves fast; the program never calls it.
void set_save_rounds_for_testing(uint32_t rounds);
// The decrypting half of the load on file bytes already read: the checks
// from the magic on. Fills entries (128 slots) and count on ok.
tobra_load_result vault_open_bytes(const unsigned char* data, size_t size, const char* key,
                                         tobra_entry* entries, int32_t* count, char* msg);

}  // namespace tobra

// Payload "TV1\n" and one TAB-separated line per account, built into a
// fresh buffer that wipes itself; out_len is the text length.
bool tobra_serialize_payload(const tobra_vault* vault, tobra::secure_buffer* out, size_t* out_len);
bool tobra_parse_payload(const char* data, size_t len, tobra_entry* entries, int32_t* count, char* msg);
#endif
