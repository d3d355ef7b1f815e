/*
 * Checks the vector and maps base::spawn_detached's success to 0, failure to -1.
 */
#include "base/process.h"
#include "orven/plat/run.h"

extern "C" int orven_spawn_detached(const char* const* argv) {
    if (!argv || !argv[0]) return -1;
    return base::spawn_detached(argv) ? 0 : -1;
}
