// Reading a whole file into memory, for the interpreter and the sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk::bundler {

// The file's bytes. Throws std::runtime_error "cannot read file: <path>"
// when it cannot be opened or a read comes up short; a size of 0 or one
// that cannot be told gives no bytes.
std::vector<uint8_t> read_file_bytes(const std::string& path);

}  // namespace vesk::bundler
