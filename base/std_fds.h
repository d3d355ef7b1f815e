// The standard descriptors 0, 1 and 2 a program may have been started
// without. While one is closed, the next file the program opens takes its
// number: a data file would then receive everything printed, or be read as
// standard input.
#ifndef BASE_STD_FDS_H
#define BASE_STD_FDS_H

namespace base {

// Puts /dev/null on each closed standard descriptor, opened for the one
// direction that stream is never used in, so that printing to a closed
// standard output still fails and reading a closed standard input still
// gets nothing. Call first in main, before anything opens a descriptor.
// Without /dev/null the program ends here with status 1: running on could
// write into its own files.
void reserve_standard_fds();

}  // namespace base

#endif
