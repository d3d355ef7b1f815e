/*
 * Serialises interleaved int16 samples into a 44-byte RIFF/WAVE header followed by the raw data,
 * all little-endian, and writes the image through write_file_atomic.
 */
#include "veyla/daemon/wav.h"

#include "veyla/lib/files.h"

namespace veyla {

void put_u16le(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Low half first, keeping the little-endian byte order.
void put_u32le(std::vector<uint8_t>& out, uint32_t value) {
    put_u16le(out, value & 0xFFFF);
    put_u16le(out, value >> 16);
}

bool write_wav(const std::string& path, const std::vector<int16_t>& samples, std::string* error) {
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> image;
    image.reserve(44 + data_bytes);
    auto put_tag = [&image](const char* tag) { image.insert(image.end(), tag, tag + 4); };
    put_tag("RIFF");
    // The size counts everything after this field: 36 more header bytes plus the data, e.g. 4
    // samples give 8 + 36 = 44.
    put_u32le(image, data_bytes + 36);
    put_tag("WAVE");
    put_tag("fmt ");
    put_u32le(image, 16);
    put_u16le(image, 1);
    put_u16le(image, 2);
    put_u32le(image, kWavRate);
    // Byte rate is the rate times 4 bytes per frame (2 channels × 2 bytes); the block align below
    // is that same 4.
    put_u32le(image, kWavRate * 4);
    put_u16le(image, 4);
    put_u16le(image, 16);
    put_tag("data");
    put_u32le(image, data_bytes);
    // The uint16_t cast keeps the two's-complement pattern, so -1 is written as FF FF.
    for (int16_t s : samples) put_u16le(image, static_cast<uint16_t>(s));
    return write_file_atomic(path, std::string(image.begin(), image.end()), error);
}

}  // namespace veyla
