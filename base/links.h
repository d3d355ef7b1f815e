// Where a path's symbolic links lead, one hop at a time, so that a writer
// can put its temporary file beside the file a link names instead of
// replacing the link.
#ifndef BASE_LINKS_H
#define BASE_LINKS_H

#include <string>

namespace base {

// The kernel's own bound on the links of one lookup.
inline constexpr int max_link_hops = 40;

struct LinkTarget {
    // The last name of the chain: no symbolic link, and possibly no file yet
    // (a dangling link gives the name it points to).
    std::string path;
    // 0, or why the chain has no end a writer may use: ELOOP after more than
    // max_link_hops links, EINVAL for a descriptor link (/dev/stdout,
    // /proc/self/fd/N and every other link of /proc), else readlink's errno.
    int error = 0;
};

// Follows the symbolic links at the end of `path`; a relative link target
// counts from the link's own directory. Links among the directories on the
// way are left to the kernel.
LinkTarget resolve_links(const std::string& path);

}  // namespace base

#endif
