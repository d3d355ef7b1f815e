// The in-memory account records and the small text helpers shared by the
// vault, the URI parser and the program.
#ifndef ORVEN_TOBRA_CORE_ENTRY_H
#define ORVEN_TOBRA_CORE_ENTRY_H
#include <cstddef>
#include <cstdint>
namespace tobra {

constexpr int max_entries = 128;
constexpr size_t key_size = 129;  // master key text, at most 128 bytes
constexpr size_t digest_size = 32;  // SHA-256
// The TOTP step an account may have, in seconds, and the one it gets by default.
constexpr int min_period = 10;
constexpr int max_period = 3600;
constexpr int default_period = 30;

}  // namespace tobra

struct tobra_entry {
    char id[32];         // 16 lower-case hex digits
    char issuer[128];
    char account[128];
    char label[192];     // built from issuer and account, never saved
    char secret[256];    // normalised Base32
    int32_t type;        // tobra_otp_type
    int32_t algorithm;   // tobra_algorithm
    int32_t digits;      // 6..8
    int32_t period;      // 10..3600 seconds
    uint64_t counter;    // HOTP moving factor
};
struct tobra_vault {
    tobra_entry entries[tobra::max_entries];
    int32_t count;
    char key[tobra::key_size];
    bool unlocked;
    // SHA-256 of vault.enc as this window last read or wrote it, so that a
    // save can tell whether another window has saved since; unset (zero)
    // until the first load or save.
    unsigned char file_digest[tobra::digest_size];
    bool file_digest_set;
};
// Copies at most size - 1 bytes and always terminates; a null or zero-sized
// destination is left alone, a null source gives "".
void orven_tobra_copy_str(char* dst, size_t size, const char* src);
namespace tobra {

// Wipes the entry and sets the defaults: TOTP, SHA1, 6 digits, 30 s, 0.
void entry_reset(tobra_entry* entry);
// "issuer: account", the one that is set, or the translation of "Account".
void build_label(tobra_entry* entry);
// 16 lower-case hex digits from 8 random bytes (time and pid when the
// generator fails).
void fresh_id(char out[32]);
// The slot of the account with this id, or -1.
int32_t find_entry(const tobra_vault& vault, const char* id);
// Removes leading and trailing space, TAB, LF, VT, FF and CR in place.
void trim(char* text);
// Wipes with OPENSSL_cleanse.
void wipe(void* data, size_t size);

}  // namespace tobra

#endif
