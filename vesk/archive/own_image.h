// The size of the running program's ELF image, read from its headers in
// memory. A program that may run but not read its own file learns from it
// whether anything was appended to that file.
#pragma once

#include <cstdint>
#include <optional>

namespace vesk {

// The bytes of the running executable's file that its ELF headers account
// for: every segment and the section header table, which linkers place last.
// Nothing when the headers are not mapped or not understood.
std::optional<uint64_t> own_image_size();

}  // namespace vesk
