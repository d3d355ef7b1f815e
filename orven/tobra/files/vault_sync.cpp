// Check-and-write of vault.enc under a lock shared by every window on it.
#include "orven/tobra/files/vault_sync.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "base/files.h"
#include "base/unique_fd.h"
#include "orven/tobra/core/message.h"
#include "orven/tobra/files/vault_file.h"

namespace {

// A save holds the lock for one key derivation or two and a write; a holder
// that never lets go must not freeze the window.
constexpr int kLockWaitMs = 10000;
constexpr int kLockStepMs = 10;
int g_lock_wait_ms = kLockWaitMs;

// The lock file is never removed: a removal between another window's open
// and its flock would let two windows hold "the" lock at once. busy tells
// a holder that outlasted the wait from a lock that cannot be had at all.
base::UniqueFd lock_vault(const char* path, bool* busy) {
    *busy = false;
    std::string target(path, strnlen(path, 4095));
    if (!base::mkdir_parents(target, 0700)) return {};
    base::UniqueFd fd(open((target + ".lock").c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat sb;
    if (!fd || fstat(fd.get(), &sb) != 0 || !S_ISREG(sb.st_mode)) return {};
    for (int waited = 0;; waited += kLockStepMs) {
        if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno != EWOULDBLOCK && errno != EINTR) return {};
        if (waited >= g_lock_wait_ms) {
            *busy = true;
            return {};
        }
        struct timespec pause = {0, kLockStepMs * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

struct wiped_vault {
    tobra_vault vault{};
    ~wiped_vault() { OPENSSL_cleanse(&vault, sizeof vault); }
};

// Applies this window's change to the accounts read back from the file,
// taking the changed account from this window's vault.
bool apply_change(const tobra_vault& mine, const tobra::vault_change& change, tobra_vault* merged, char* msg) {
    if (!change.id) return true;
    const int32_t at = tobra::find_entry(*merged, change.id);
    const int32_t own = tobra::find_entry(mine, change.id);
    switch (change.kind) {
        case tobra::vault_change_kind::add:
        case tobra::vault_change_kind::update:
            if (own < 0) return true;
            if (at >= 0) {
                const bool was_hotp = merged->entries[at].type == 1;
                const uint64_t on_file = merged->entries[at].counter;
                tobra_entry& saved = merged->entries[at];
                saved = mine.entries[own];
                // Other windows' steps stand unless the user typed a counter.
                if (change.counter_untouched && was_hotp && saved.type == 1)
                    saved.counter = std::max(saved.counter, on_file);
                return true;
            }
            // Edited here, deleted elsewhere: the edit is what the user saved last.
            if (merged->count >= tobra::max_entries) {
                tobra::set_message(msg, tobra::msg_size, "Vault entry limit reached");
                return false;
            }
            merged->entries[merged->count++] = mine.entries[own];
            return true;
        case tobra::vault_change_kind::remove:
            if (at >= 0) {
                memmove(&merged->entries[at], &merged->entries[at + 1],
                        sizeof(tobra_entry) * static_cast<size_t>(merged->count - 1 - at));
                OPENSSL_cleanse(&merged->entries[merged->count - 1], sizeof(tobra_entry));
                merged->count--;
            }
            return true;
        case tobra::vault_change_kind::counter_step:
            // Both windows' steps count; a counter never goes back.
            if (at >= 0 && own >= 0 && merged->entries[at].type == 1) {
                uint64_t& counter = merged->entries[at].counter;
                const uint64_t stepped = counter == UINT64_MAX ? counter : counter + 1;
                counter = std::max(stepped, mine.entries[own].counter);
            }
            return true;
        case tobra::vault_change_kind::create:
        case tobra::vault_change_kind::rekey:
            return true;
    }
    return true;
}

tobra::vault_save_result refuse(tobra::vault_change_kind kind, char* msg) {
    tobra::set_message(msg, tobra::msg_size,
                       kind == tobra::vault_change_kind::create ? "A vault was created elsewhere; unlock it"
                                                                : "Vault was changed elsewhere; lock and unlock it again");
    return tobra::vault_save_result::changed_elsewhere;
}

tobra::vault_save_result write(tobra_vault* vault, const tobra_vault& content, const char* path, char* msg) {
    unsigned char digest[tobra::digest_size];
    if (!tobra::vault_write(&content, path, msg, digest)) return tobra::vault_save_result::failed;
    if (&content != vault) {
        OPENSSL_cleanse(vault->entries, sizeof vault->entries);
        memcpy(vault->entries, content.entries, sizeof vault->entries);
        vault->count = content.count;
    }
    memcpy(vault->file_digest, digest, sizeof digest);
    vault->file_digest_set = true;
    return tobra::vault_save_result::saved;
}

}  // namespace

tobra::vault_save_result tobra::vault_save_change(tobra_vault* vault, const char* path, const vault_change& change,
                                                  char* msg) {
    if (!vault->unlocked || !vault->key[0] || !path || !*path) {
        tobra::set_message(msg, tobra::msg_size, "Vault is locked");
        return vault_save_result::failed;
    }
    bool busy = false;
    base::UniqueFd lock = lock_vault(path, &busy);
    if (!lock) {
        tobra::set_message(msg, tobra::msg_size,
                           busy ? "Vault is busy in another window; try again" : "Failed to write vault file");
        return vault_save_result::failed;
    }
    // Where no regular file stands there is nobody's data to carry forward;
    // the writer replaces or refuses whatever is there, as it always did.
    struct stat sb;
    if (lstat(path, &sb) != 0 || !S_ISREG(sb.st_mode)) return write(vault, *vault, path, msg);

    tobra::secure_buffer current;
    char read_msg[tobra::msg_size] = {};
    if (!tobra::vault_read_file(path, &current, read_msg)) return refuse(change.kind, msg);
    unsigned char digest[tobra::digest_size];
    tobra::file_digest(current.data(), current.size(), digest);
    if (vault->file_digest_set && CRYPTO_memcmp(digest, vault->file_digest, sizeof digest) == 0)
        return write(vault, *vault, path, msg);
    if (change.kind == vault_change_kind::create) return refuse(change.kind, msg);

    auto merged = std::make_unique<wiped_vault>();
    const char* key = change.kind == vault_change_kind::rekey && change.previous_key ? change.previous_key : vault->key;
    if (tobra::vault_open_bytes(current.data(), current.size(), key, merged->vault.entries, &merged->vault.count,
                                read_msg) != tobra_load_result::LOAD_OK)
        return refuse(change.kind, msg);
    if (!apply_change(*vault, change, &merged->vault, msg)) return vault_save_result::failed;
    memcpy(merged->vault.key, vault->key, sizeof vault->key);
    merged->vault.unlocked = true;
    return write(vault, merged->vault, path, msg);
}

int tobra::set_lock_wait_for_testing(int ms) {
    const int previous = g_lock_wait_ms;
    g_lock_wait_ms = ms < 0 ? 0 : ms;
    return previous;
}
