// The vault file checks and decryption on arbitrary file bytes with a fixed
// key. Without the key's tag nothing gets past decryption; the payload
// target covers what lies behind it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "orven/tobra/core/message.h"
#include "orven/tobra/core/vault.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Keep each run short: PBKDF2 cost grows with the header's round count.
    if (size >= 12) {
        uint32_t rounds = static_cast<uint32_t>(data[8]) << 24 | static_cast<uint32_t>(data[9]) << 16 |
                          static_cast<uint32_t>(data[10]) << 8 | data[11];
        if (rounds > 20000 && rounds <= tobra::max_rounds) return 0;
    }
    static auto entries = std::make_unique<tobra_entry[]>(tobra::max_entries);
    int32_t count = 0;
    char msg[tobra::msg_size] = {};
    tobra_load_result r = tobra::vault_open_bytes(data, size, "fuzz key", entries.get(), &count, msg);
    if (r != tobra_load_result::LOAD_OK && !msg[0]) __builtin_trap();
    return 0;
}
