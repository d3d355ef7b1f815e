// Fuzz target: whatever deflate_fixed writes, inflate gives back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vesk/archive/deflate.h"
#include "vesk/archive/inflate.h"

// Every input must decode back byte for byte, even an empty one, which deflate_fixed encodes as
// the two bytes 03 00.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> packed = vesk::deflate_fixed(data, size);
  std::vector<uint8_t> back = vesk::inflate(packed.data(), packed.size());
  // A mismatch aborts, so the fuzzer reports it as a crash.
  if (back != std::vector<uint8_t>(data, data + size)) std::abort();
  return 0;
}
