// CRC-32 as ZIP uses it (reflected polynomial 0xEDB88320, preset and final
// complement). Shared by the ZIP reader and the ZIP writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

// CRC-32 of the bytes; 0 for no bytes.
uint32_t crc32(const uint8_t* data, size_t size);

// Continues a CRC over more bytes: crc32_update(crc32(a), b) == crc32(a + b).
uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t size);

}  // namespace vesk
