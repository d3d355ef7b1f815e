// Status of one path on disk through the non-throwing std::filesystem calls.
#include "vesk/host/system/file_status.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace vesk {

namespace fs = std::filesystem;

bool is_host_path(std::string_view path) {
    return path.find('\0') == std::string_view::npos;
}

FileStatus file_status(std::string_view path) {
    FileStatus s;
    // A path with an embedded NUL gets the all-zero status, as if absent.
    if (!is_host_path(path)) return s;
    const fs::path p(path);
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    // fs::status follows symbolic links, so a dangling link counts as absent.
    if (ec || st.type() == fs::file_type::not_found || st.type() == fs::file_type::none) return s;
    s.exists = true;
    s.isfile = st.type() == fs::file_type::regular;
    s.isdir = st.type() == fs::file_type::directory;
    // The size is taken only for regular files; a failed file_size leaves 0.
    if (s.isfile) {
        const auto size = fs::file_size(p, ec);
        if (!ec) s.size = static_cast<int64_t>(size);
    }
    const auto written = fs::last_write_time(p, ec);
    if (!ec) {
        // file_clock::to_sys moves the time onto the system clock's 1970 epoch; −1.5 s becomes −1.
        const auto since_1970 = std::chrono::file_clock::to_sys(written).time_since_epoch();
        // Integer division truncates toward zero, also before 1970.
        s.mtime = std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count() / 1'000'000'000;
    }
    return s;
}

}  // namespace vesk
