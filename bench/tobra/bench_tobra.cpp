// Speed figures of the authenticator core, driven by bench/tobra/run:
//   bench_tobra kdf ROUNDS REPS      best seconds of one key derivation
//   bench_tobra hotp COUNT           codes per second
//   bench_tobra load128 REPS         best seconds of loading a 128-entry vault,
//                                    and of its key derivation alone
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "orven/tobra/core/message.h"
#include "orven/tobra/core/otp.h"
#include "orven/tobra/files/vault_file.h"

namespace {

// Seconds since the steady clock's epoch. Only differences between two calls mean anything.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A fixed salt and key, so each run derives the same key.
const unsigned char kSalt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const char* kKey = "benchmark master key";

// Returns the shortest of `reps` derivations at `rounds` rounds, or 1e9 when reps is 0 or less. A
// failed derivation exits with status 1.
double best_kdf(uint32_t rounds, int reps) {
    double best = 1e9;
    unsigned char out[32];
    for (int i = 0; i < reps; ++i) {
        double t0 = now();
        if (!tobra::derive_vault_key(kKey, kSalt, rounds, out)) exit(1);
        double t = now() - t0;
        if (t < best) best = t;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "kdf" && argc == 4) {
        printf("%.6f\n", best_kdf(static_cast<uint32_t>(atol(argv[2])), atoi(argv[3])));
        return 0;
    }
    if (cmd == "hotp" && argc == 3) {
        long n = atol(argv[2]);
        char code[tobra::code_size];
        unsigned sink = 0;
        double t0 = now();
        for (long i = 0; i < n; ++i) {
            // The counter changes for every code. The first characters are summed into sink and
            // printed with the rate, so each code's result is used.
            if (!orven_tobra_hotp("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", 0, 6, static_cast<uint64_t>(i), code)) return 1;
            sink += static_cast<unsigned char>(code[0]);
        }
        double t = now() - t0;
        printf("%.0f %u\n", static_cast<double>(n) / t, sink);
        return 0;
    }
    if (cmd == "load128" && argc == 3) {
        int reps = atoi(argv[2]);
        char path[] = "/tmp/tobra-bench-XXXXXX";
        if (!mkdtemp(path)) return 1;
        std::string file = std::string(path) + "/vault.enc";
        auto vault = std::make_unique<tobra_vault>();
        vault->unlocked = true;
        orven_tobra_copy_str(vault->key, sizeof vault->key, kKey);
        // Fills all tobra::max_entries slots. The load check below requires a count of 128, so it
        // relies on that limit being 128.
        for (int i = 0; i < tobra::max_entries; ++i) {
            tobra_entry& e = vault->entries[vault->count++];
            tobra::entry_reset(&e);
            tobra::fresh_id(e.id);
            snprintf(e.issuer, sizeof e.issuer, "Issuer number %d", i);
            snprintf(e.account, sizeof e.account, "user%d@example.org", i);
            orven_tobra_copy_str(e.secret, sizeof e.secret, "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
        }
        char msg[tobra::msg_size] = {};
        // Saves once. Each rep then times a full load, key derivation included. The second printed
        // figure times the derivation alone at save_rounds, so the difference between the two is
        // the rest of the load.
        if (!orven_tobra_vault_save(vault.get(), file.c_str(), msg)) return 1;
        double best = 1e9;
        auto target = std::make_unique<tobra_vault>();
        for (int i = 0; i < reps; ++i) {
            double t0 = now();
            if (tobra::vault_load(file.c_str(), kKey, target.get(), msg) != tobra_load_result::LOAD_OK || target->count != 128)
                return 1;
            double t = now() - t0;
            if (t < best) best = t;
        }
        printf("%.6f %.6f\n", best, best_kdf(tobra::save_rounds, reps));
        // Removes the vault file first, so the directory is empty when it is removed.
        remove(file.c_str());
        remove(path);
        return 0;
    }
    fprintf(stderr, "usage: bench_tobra kdf ROUNDS REPS | hotp COUNT | load128 REPS\n");
    return 64;
}
