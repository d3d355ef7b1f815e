// The executable's ELF header lies at the start of its first loaded segment,
// where the linker's __ehdr_start names it; the kernel gives the program
// headers' place in the auxiliary vector. Neither needs the file to be
// readable.
#include "vesk/archive/own_image.h"

#include <elf.h>
#include <link.h>
#include <sys/auxv.h>

#include <algorithm>
#include <cstring>

extern "C" {
extern const ElfW(Ehdr) __ehdr_start __attribute__((weak, visibility("hidden")));
}

namespace vesk {

std::optional<uint64_t> own_image_size() {
  const ElfW(Ehdr)* eh = &__ehdr_start;
  if (!eh || std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
  const auto* ph = reinterpret_cast<const ElfW(Phdr)*>(getauxval(AT_PHDR));
  const unsigned long phnum = getauxval(AT_PHNUM);
  if (!ph || phnum == 0) return std::nullopt;

  uint64_t end = 0;
  // A count of 0 with a table present means more sections than the header
  // can count; the real count sits in the file, out of reach.
  if (eh->e_shoff != 0) {
    if (eh->e_shnum == 0) return std::nullopt;
    end = uint64_t(eh->e_shoff) + uint64_t(eh->e_shnum) * eh->e_shentsize;
  }
  for (unsigned long k = 0; k < phnum; ++k) end = std::max(end, uint64_t(ph[k].p_offset) + ph[k].p_filesz);
  return end;
}

}  // namespace vesk
