// CPU and memory load from /proc.
#ifndef ORVEN_PLAT_LOAD_H
#define ORVEN_PLAT_LOAD_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Total jiffies and idle jiffies (idle + iowait) of the aggregate CPU line;
// the load is the difference between two samples.
bool orven_read_cpu_sample(uint64_t* total, uint64_t* idle);
// Used memory in percent (0..100), from MemAvailable or free + buffers +
// cached + reclaimable.
bool orven_read_mem_usage_pct(int* percent);

#ifdef __cplusplus
}
#endif

#endif
