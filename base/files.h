// Reading files that may be anything, and replacing files so that readers
// see either the old content or the new one, never half of it.
#ifndef BASE_FILES_H
#define BASE_FILES_H

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace base {

// Opens a file for reading without ever blocking: a FIFO or a device named
// where a regular file belongs would otherwise hang the reader in open() or
// feed it forever. Anything but a regular file is refused with errno EISDIR
// (a directory) or EINVAL (anything else); the descriptor returned is in
// blocking mode. With `follow_links` false a symbolic link at `path` is
// refused too (ELOOP), for files that must not be redirected elsewhere.
UniqueFd open_regular_for_reading(const std::string& path, bool follow_links = true);

// A generous bound for the small text files the programs keep.
inline constexpr std::size_t default_read_limit = 64u << 20;

// Reads a whole regular file into `out` (replacing its content). False with
// errno set when it cannot be opened, is not a regular file, fails to read
// or is larger than `max_bytes` (EFBIG); `out` is then empty.
bool read_regular_file(const std::string& path, std::string& out,
                       std::size_t max_bytes = default_read_limit);

// The directory that holds `path`: "." for a bare name, "/" for a file at
// the root.
std::string dir_of(const std::string& path);

// Creates a directory and its missing parents. True when `dir` is a
// directory afterwards; errno is set otherwise.
bool mkdir_p(const std::string& dir, mode_t mode = 0755);
// The same for the directory that holds `path` (nothing to do for a bare
// name or a file at the root).
bool mkdir_parents(const std::string& path, mode_t mode = 0755);

struct ReplaceOptions {
    // Mode of the new file, as given to open() (so the umask applies).
    mode_t mode = 0644;
    // Set `mode` whatever the umask: for private files and executables.
    bool exact_mode = false;
    // A file saved over keeps its permission bits (a private calendar stays
    // private); `mode` applies only to a new file.
    bool keep_mode = false;
    // Flush the data to disk before the rename, and the directory after it.
    bool sync_data = false;
    bool sync_dir = false;
    // A symbolic link at the path is followed (resolve_links) and the file it
    // names replaced, so the link stays. Off: the link itself is replaced,
    // for files that must never be redirected elsewhere.
    bool follow_links = true;
};

enum class ReplaceStep { none, create, write, sync, close, rename };

// Which step failed and its errno; converts to true on success.
struct ReplaceResult {
    ReplaceStep failed = ReplaceStep::none;
    int error = 0;
    explicit operator bool() const { return failed == ReplaceStep::none; }
};

// A temporary file beside its target, renamed over the target by commit()
// and removed when the object goes without a commit. The target is the file
// the path's symbolic links lead to (unless `follow_links` is off); a link
// that cannot be followed, or that leads to anything but a regular file or
// nothing, fails the create step (EISDIR for a directory, else as
// resolve_links says or EINVAL). The temporary's name
// "<target>.tmp.<pid>.<random>" is created exclusively and retried on a
// collision, so a file left by a crashed process never blocks a save.
class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    ReplaceResult open(const std::string& path, const ReplaceOptions& options = {});
    int fd() const { return fd_.get(); }
    const std::string& temp_path() const { return temp_; }
    ReplaceResult write(std::string_view data);
    ReplaceResult commit();

private:
    // Closes and removes the temporary, if any.
    void discard();
    ReplaceResult fail(ReplaceStep step, int error);

    std::string path_;
    std::string temp_;
    ReplaceOptions options_;
    UniqueFd fd_;
};

ReplaceResult replace_file(const std::string& path, std::string_view data,
                           const ReplaceOptions& options = {});

}  // namespace base

#endif
