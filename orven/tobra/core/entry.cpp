/*
 * Builds, names and finds account records, and trims and wipes text for the vault and the URI
 * parser. entry_reset gives a wiped record with defaults; build_label and fresh_id then complete
 * it once issuer and account are set.
 */
#include "orven/tobra/core/entry.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "base/text.h"
#include "tovui/i18n/i18n.h"

void orven_tobra_copy_str(char* dst, size_t size, const char* src) { base::copy_bounded(dst, size, src ? src : ""); }

void tobra::entry_reset(tobra_entry* entry) {
    // Cleansing the whole record first clears any secret, id or label left from an earlier account
    // before the defaults go in.
    OPENSSL_cleanse(entry, sizeof *entry);
    entry->type = 0;
    entry->algorithm = 0;
    entry->digits = 6;
    entry->period = tobra::default_period;
    entry->counter = 0;
}

void tobra::build_label(tobra_entry* entry) {
    char label[sizeof entry->label];
    // The precisions cap each part so "issuer: account" fits the 192-byte label: 90 + 2 + 95 = 187
    // bytes plus the terminator.
    if (entry->issuer[0] && entry->account[0])
        snprintf(label, sizeof label, "%.90s: %.95s", entry->issuer, entry->account);
    else if (entry->issuer[0])
        orven_tobra_copy_str(label, sizeof label, entry->issuer);
    else if (entry->account[0])
        orven_tobra_copy_str(label, sizeof label, entry->account);
    else
        orven_tobra_copy_str(label, sizeof label, tovui_tr("Account"));
    orven_tobra_copy_str(entry->label, sizeof entry->label, label);
}

void tobra::fresh_id(char out[32]) {
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        // Used only when RAND_bytes fails: the time XORed with the pid shifted 16 bits, laid out
        // most significant byte first.
        uint64_t v = static_cast<uint64_t>(time(nullptr)) ^ (static_cast<uint64_t>(getpid()) << 16);
        for (int i = 7; i >= 0; --i) {
            bytes[i] = static_cast<unsigned char>(v & 0xFF);
            v >>= 8;
        }
    }
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        out[2 * i] = kHex[bytes[i] >> 4];
        out[2 * i + 1] = kHex[bytes[i] & 0x0F];
    }
    out[16] = '\0';
}

int32_t tobra::find_entry(const tobra_vault& vault, const char* id) {
    for (int32_t i = 0; i < vault.count; ++i)
        if (strncmp(vault.entries[i].id, id, sizeof vault.entries[i].id) == 0) return i;
    return -1;
}

void tobra::trim(char* text) {
    if (!text) return;
    std::string_view kept = base::trim(text);
    // memmove because the kept part overlaps the text; an empty result only gets the terminator at
    // index 0.
    if (!kept.empty()) memmove(text, kept.data(), kept.size());
    text[kept.size()] = '\0';
}

void tobra::wipe(void* data, size_t size) { OPENSSL_cleanse(data, size); }
