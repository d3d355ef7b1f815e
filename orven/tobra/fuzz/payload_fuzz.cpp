// The vault payload parser on arbitrary plaintext (what an attacker who knew
// the key, or a damaged save, could hand it).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "orven/tobra/core/message.h"
#include "orven/tobra/core/vault.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Allocated once: clearing 200 kB per input would dominate the run.
    static auto entries = std::make_unique<tobra_entry[]>(tobra::max_entries);
    static auto vault = std::make_unique<tobra_vault>();
    int32_t count = -1;
    char msg[tobra::msg_size] = {};
    if (tobra_parse_payload(reinterpret_cast<const char*>(data), size, entries.get(), &count, msg)) {
        if (count < 0 || count > tobra::max_entries) __builtin_trap();
        // What parses must serialise and parse back to the same accounts.
        for (int32_t i = 0; i < count; ++i) vault->entries[i] = entries[i];
        vault->count = count;
        tobra::secure_buffer out;
        size_t len = 0;
        if (!tobra_serialize_payload(vault.get(), &out, &len)) __builtin_trap();
        int32_t again = -1;
        if (!tobra_parse_payload(out.chars(), len, entries.get(), &again, msg) || again != count) __builtin_trap();
    } else if (!msg[0]) {
        __builtin_trap();
    }
    return 0;
}
