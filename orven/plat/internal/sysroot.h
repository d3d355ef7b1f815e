// /sys and /proc paths of the platform library, behind one root prefix that
// only tests set (to point the readers at small fake trees).
#ifndef ORVEN_PLAT_INTERNAL_SYSROOT_H
#define ORVEN_PLAT_INTERNAL_SYSROOT_H

#include <stddef.h>

namespace orven_plat {

// NULL or "" restores the real root.
void set_sys_root_for_tests(const char* root);

// Formats an absolute kernel path behind the root prefix into buf. False when
// it does not fit (buf then holds an empty string).
bool sys_path(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

}  // namespace orven_plat

#endif
