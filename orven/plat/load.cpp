/*
 * Reads /proc/stat and /proc/meminfo behind the test-settable root into stack buffers and hands
 * the text to the shared parsers.
 */
#include "orven/plat/load.h"

#include "orven/plat/internal/files.h"
#include "orven/plat/internal/parse.h"
#include "orven/plat/internal/sysroot.h"

extern "C" bool orven_read_cpu_sample(uint64_t* total, uint64_t* idle) {
    if (!total || !idle) return false;
    char path[512], text[512];
    if (!orven_plat::sys_path(path, sizeof path, "/proc/stat") || orven_plat::read_buf(path, text, sizeof text) != 0)
        return false;
    *total = 0;
    *idle = 0;
    return orven_plat::parse_cpu_stat(text, total, idle);
}

extern "C" bool orven_read_mem_usage_pct(int* percent) {
    if (!percent) return false;
    char path[512], text[4096];
    if (!orven_plat::sys_path(path, sizeof path, "/proc/meminfo") || orven_plat::read_buf(path, text, sizeof text) != 0)
        return false;
    return orven_plat::parse_meminfo(text, percent);
}
