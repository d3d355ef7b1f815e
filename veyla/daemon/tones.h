// Synthesised sounds: the default alarm chime and DTMF tone sequences.
#ifndef VEYLA_DAEMON_TONES_H
#define VEYLA_DAEMON_TONES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veyla {

inline constexpr int kChimeFrames = 105600;  // 2.2 s

// The chime as interleaved stereo samples (2 * kChimeFrames of them).
std::vector<int16_t> synth_default_chime();
bool write_default_chime(const std::string& path, std::string* error);

// Tone symbols 0-9 * # A-D and the pauses ',' (0.5 s) and ';' (1 s);
// "" when the number holds no tone symbol.
std::string dtmf_digits(std::string_view phone);
bool write_dtmf_wav(std::string_view phone, const std::string& path, std::string* error);

}  // namespace veyla

#endif
