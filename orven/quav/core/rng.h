// The RAND generator: 64-bit xorshift with a multiplicative output.
#ifndef ORVEN_QUAV_CORE_RNG_H
#define ORVEN_QUAV_CORE_RNG_H

#include <cstdint>

namespace quav {

// "QUAVQUIL" read big-endian.
constexpr uint64_t QUAV_RNG_SEED_CONSTANT = 0x515541565155494CULL;

// Advances *state and returns a value in [0, 1). A zero state is first
// replaced by the seed constant.
double orven_quav_rand_next(uint64_t* state);

// The start-up seed from the process id and the monotonic clock.
uint64_t orven_quav_rand_seed(long pid, long monotonic_nsec);

// Seeds from this process and now.
uint64_t orven_quav_rand_seed_now();

}  // namespace quav

#endif
