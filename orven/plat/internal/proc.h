// The line matcher of the process signaller, open to tests, and the
// runner's deadline scale.
#ifndef ORVEN_PLAT_INTERNAL_PROC_H
#define ORVEN_PLAT_INTERNAL_PROC_H

#include <stddef.h>
#include <sys/types.h>

namespace orven_plat {

// One line of `ps -o pid=,comm=` (without its '\n'): the pid to signal when
// its command name, or the name's last path component, equals one of names
// exactly; 0 otherwise. Never pid 1 or below, never self.
pid_t ps_line_target(const char* line, size_t len, const char* const* names, int count, pid_t self);

// Multiplies every deadline of the runner (1 in production). Tests of the
// tools' callers set it high so that fake tools on a loaded machine are
// never cut off by the tools' short time-outs.
void set_deadline_scale_for_tests(int factor);

}  // namespace orven_plat

#endif
