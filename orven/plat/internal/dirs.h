// Files in the suite's own directories.
#ifndef ORVEN_PLAT_INTERNAL_DIRS_H
#define ORVEN_PLAT_INTERNAL_DIRS_H

#include <stddef.h>

namespace orven_plat {

// "<configuration directory>/<name>" (the directory is created on the way);
// false when the path does not fit.
bool config_file_path(const char* name, char* buf, size_t size);
// The same in the runtime directory.
bool runtime_file_path(const char* name, char* buf, size_t size);

}  // namespace orven_plat

#endif
