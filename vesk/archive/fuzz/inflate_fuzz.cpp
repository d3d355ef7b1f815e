// Fuzz target: inflate on arbitrary streams, unlimited and with a small
// output limit; the limited result must be a prefix of the unlimited one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "vesk/archive/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> full;
  bool ok = true;
  try {
    full = vesk::inflate(data, size);
  } catch (const std::runtime_error&) {
    ok = false;
  }
  if (ok && !full.empty()) {
    const size_t limit = full.size() / 2;
    std::vector<uint8_t> part = vesk::inflate(data, size, limit);
    if (part.size() != limit) std::abort();
    // An empty part may have no buffer at all, which memcmp must not see.
    if (limit > 0 && std::memcmp(part.data(), full.data(), limit) != 0) std::abort();
  }
  return 0;
}
