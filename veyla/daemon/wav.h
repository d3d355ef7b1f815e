// Minimal writer for 16-bit stereo PCM WAV files at 48 kHz.
#ifndef VEYLA_DAEMON_WAV_H
#define VEYLA_DAEMON_WAV_H

#include <cstdint>
#include <string>
#include <vector>

namespace veyla {

inline constexpr int kWavRate = 48000;

void put_u16le(std::vector<uint8_t>& out, uint32_t value);
void put_u32le(std::vector<uint8_t>& out, uint32_t value);

// Interleaved left/right samples. The header always declares stereo,
// 48000 Hz, 16 bits, whatever buffer it is given.
bool write_wav(const std::string& path, const std::vector<int16_t>& samples, std::string* error);

}  // namespace veyla

#endif
