// Feeds arbitrary bytes to every text parser of the platform library: tool
// outputs, kernel files, ps lines and locale.conf.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "base/unique_fd.h"
#include "orven/plat/internal/parse.h"
#include "orven/plat/internal/proc.h"
#include "orven/plat/locale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* s = text.c_str();  // stops at the first NUL, as the runner's capture does

    orven_plat::parse_xrandr_verbose(s);
    int volume = 0;
    bool muted = false;
    orven_plat::parse_percent(s, &volume);
    orven_plat::parse_wpctl_volume(s, &volume, &muted);
    uint64_t total = 0, idle = 0;
    orven_plat::parse_cpu_stat(s, &total, &idle);
    orven_plat::parse_meminfo(s, &volume);
    long value = 0;
    orven_plat::parse_int(s, &value);
    const char* names[] = {"victim", "/usr/bin/victim"};
    orven_plat::ps_line_target(text.data(), text.size(), names, 2, 4242);
    orven_locale_code_valid(s);

    base::UniqueFd fd(memfd_create("locale.conf", MFD_CLOEXEC));
    if (fd.valid() && write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
        char path[64], out[ORVEN_LOCALE_CODE_SIZE];
        snprintf(path, sizeof path, "/proc/self/fd/%d", fd.get());
        orven_locale_cfg_load(path, out);
    }
    return 0;
}
