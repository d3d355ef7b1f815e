// Program files and state files are outside input: any bytes must load or be
// refused cleanly, and what loads must write and read back the same.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "orven/quav/files/program_file.h"
#include "orven/quav/files/state_file.h"

using namespace quav;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char path[] = "/tmp/quav-fuzz-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        unlink(path);
        return 0;
    }
    close(fd);
    quav_state s;
    orven_quav_state_init(s);
    orven_quav_load_state(&s, path);
    if (orven_quav_load_program_file(&s, path)) {
        std::string once = orven_quav_program_text(s);
        orven_quav_save_program_file(&s, path);
        quav_state again;
        orven_quav_state_init(again);
        if (!orven_quav_load_program_file(&again, path) || orven_quav_program_text(again) != once)
            __builtin_trap();
    }
    unlink(path);
    return 0;
}
