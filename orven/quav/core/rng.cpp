/*
 * Draws RAND values from a caller-held xorshift state and builds start-up seeds; zero is always
 * swapped for the seed constant, since xorshift started at zero stays at zero forever.
 */
#include "orven/quav/core/rng.h"

#include <time.h>
#include <unistd.h>

namespace quav {

double orven_quav_rand_next(uint64_t* state) {
    uint64_t s = *state ? *state : QUAV_RNG_SEED_CONSTANT;
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    *state = s;
    // The multiply scrambles the state, and its top 53 bits times 2^-53 give a double in [0, 1).
    return static_cast<double>((s * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53;
}

uint64_t orven_quav_rand_seed(long pid, long monotonic_nsec) {
    uint64_t v = static_cast<uint64_t>(static_cast<int64_t>(pid)) ^
                 (static_cast<uint64_t>(monotonic_nsec) << 17);
    uint64_t seed = QUAV_RNG_SEED_CONSTANT ^ v;
    return seed ? seed : QUAV_RNG_SEED_CONSTANT;
}

uint64_t orven_quav_rand_seed_now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return orven_quav_rand_seed(static_cast<long>(getpid()), ts.tv_nsec);
}

}  // namespace quav
