// Fuzz target: read_zip on arbitrary bytes. Container faults give no
// archive, member faults std::runtime_error; anything else is a bug.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "vesk/archive/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    vesk::read_zip(data, size);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
