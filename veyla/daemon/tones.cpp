/*
 * Builds the default chime and DTMF tone sequences as interleaved stereo 16-bit samples at
 * kWavRate, then hands them to write_wav. The chime sums four decaying notes, each with its own
 * start, length, pitch and loudness, and pans each one a little differently. For DTMF, dtmf_digits
 * first reduces a phone number to tone symbols and pause marks. write_dtmf_wav then lays down a
 * lead of silence, a faded two-frequency tone per symbol with a gap between consecutive tones, the
 * pause lengths for ',' and ';', and a closing lead.
 */
#include "veyla/daemon/tones.h"

#include <algorithm>
#include <cmath>

#include "veyla/daemon/wav.h"
#include "veyla/lib/i18n.h"

namespace veyla {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Times are seconds from the start of the chime; amplitude scales the note after its envelope is
// applied.
struct ChimeNote {
    double start, duration, frequency, amplitude;
};

constexpr ChimeNote kChimeNotes[] = {
    {0.0, 0.9, 523.251, 0.34},
    {0.18, 0.95, 659.255, 0.32},
    {0.36, 1.05, 783.991, 0.30},
    {0.56, 1.45, 1046.502, 0.36},
};

// Clamping to ±0.95 before scaling flattens an overshooting sum of overlapping notes instead of
// letting the int16 cast wrap; e.g. 1.3 becomes 0.95 and then llround(31128.65) = 31129.
int16_t to_sample(double v) {
    v = std::clamp(v, -0.95, 0.95);
    return static_cast<int16_t>(std::llround(v * 32767));
}

// Counts are frames at kWavRate (48000 per second): 1920 is 40 ms, 5280 is 110 ms, 192 is 4 ms,
// 3360 is 70 ms, 24000 is 0.5 s and 48000 is 1 s.
constexpr int kDtmfLead = 1920;
constexpr int kDtmfTone = 5280;
constexpr int kDtmfFade = 192;
constexpr int kDtmfGap = 3360;
constexpr int kDtmfShortPause = 24000;
constexpr int kDtmfLongPause = 48000;

// The pad string lists a 4x4 keypad row by row, so index i picks row i/4 and column i%4; '6' sits
// at index 6, giving 770 Hz and 1477 Hz. A symbol not on the pad leaves low and high untouched and
// returns false.
bool dtmf_pair(char symbol, double& low, double& high) {
    static constexpr const char* kPad = "123A456B789C*0#D";
    static constexpr double kRows[] = {697, 770, 852, 941};
    static constexpr double kCols[] = {1209, 1336, 1477, 1633};
    for (int i = 0; i < 16; ++i) {
        if (kPad[i] == symbol) {
            low = kRows[i / 4];
            high = kCols[i % 4];
            return true;
        }
    }
    return false;
}

// Each frame holds a left and a right sample, hence frames * 2 zeros.
void append_silence(std::vector<int16_t>& out, int frames) {
    out.insert(out.end(), static_cast<size_t>(frames) * 2, 0);
}

// Mixes the row and column sines with the higher one louder and writes the same sample to both
// channels; the peak 0.36 + 0.44 = 0.8 stays below the 0.95 clamp.
void append_tone(std::vector<int16_t>& out, double low, double high) {
    for (int n = 0; n < kDtmfTone; ++n) {
        double t = static_cast<double>(n) / kWavRate;
        double envelope = 1.0;
        // Linear ramps over the first and last kDtmfFade frames make the tone start and end at
        // zero: frame 0 gets 0, frame 96 gets 0.5, and the last frame, 5279, gets (5280 - 1 -
        // 5279) / 192 = 0.
        if (n <= kDtmfFade - 1) {
            envelope = static_cast<double>(n) / kDtmfFade;
        } else if (n >= kDtmfTone - kDtmfFade) {
            envelope = static_cast<double>(kDtmfTone - 1 - n) / kDtmfFade;
        }
        double s = (0.36 * std::sin(kTwoPi * low * t) + 0.44 * std::sin(kTwoPi * high * t)) * envelope;
        int16_t sample = to_sample(s);
        out.push_back(sample);
        out.push_back(sample);
    }
}

}  // namespace

std::vector<int16_t> synth_default_chime() {
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(kChimeFrames) * 2);
    for (int i = 0; i < kChimeFrames; ++i) {
        double t = static_cast<double>(i) / kWavRate;
        double left = 0.0;
        double right = 0.0;
        for (int k = 0; k < 4; ++k) {
            const ChimeNote& note = kChimeNotes[k];
            double x = t - note.start;
            // x is the time since this note's start; a note contributes only inside its own
            // window.
            if (x < 0 || x > note.duration) continue;
            // The decay is scaled to the note's length, so every note has fallen to exp(-3.4) of
            // its peak by its end whatever its duration; an 8 ms linear attack and a 40 ms linear
            // release then take both edges to zero.
            double e = std::exp(-3.4 * x / note.duration);
            if (x < 0.008) e *= x / 0.008;
            if (x > note.duration - 0.04) e *= (note.duration - x) / 0.04;
            double f = note.frequency;
            // The fundamental plus second and third harmonics that die away faster, so the timbre
            // grows purer as the note sounds.
            double tone = 0.72 * std::sin(kTwoPi * f * x) +
                          0.2 * std::exp(-4.5 * x) * std::sin(kTwoPi * 2 * f * x) +
                          0.08 * std::exp(-6 * x) * std::sin(kTwoPi * 3 * f * x);
            double v = tone * e * note.amplitude;
            // p grows with k from 0.42 to 0.60. For k = 0 the left gain is 0.895 and the right
            // 0.855; for k = 3 they are 0.85 and 0.90, so later notes lean right.
            double p = 0.42 + 0.06 * k;
            left += (1 - 0.25 * p) * v;
            right += (0.75 + 0.25 * p) * v;
        }
        samples.push_back(to_sample(left));
        samples.push_back(to_sample(right));
    }
    return samples;
}

bool write_default_chime(const std::string& path, std::string* error) {
    return write_wav(path, synth_default_chime(), error);
}

// Lowercase a-d is upper-cased, '+' becomes 00, ',' 'p' 'P' become the short pause and ';' 'w' 'W'
// the long pause; everything else is dropped. E.g. "+1 (555) 010,12" gives "001555010,12".
std::string dtmf_digits(std::string_view phone) {
    std::string out;
    bool tone_seen = false;
    for (char c : phone) {
        if ((c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D')) {
            out.push_back(c);
            tone_seen = true;
        } else if (c >= 'a' && c <= 'd') {
            out.push_back(static_cast<char>(c - 'a' + 'A'));
            tone_seen = true;
        } else if (c == '+') {
            out += "00";
            tone_seen = true;
        } else if (c == ',' || c == 'p' || c == 'P') {
            out.push_back(',');
        } else if (c == ';' || c == 'w' || c == 'W') {
            out.push_back(';');
        }
    }
    // Pauses alone don't count, so ",;" yields "" and write_dtmf_wav reports no playable digits
    // instead of writing silence.
    return tone_seen ? out : std::string();
}

bool write_dtmf_wav(std::string_view phone, const std::string& path, std::string* error) {
    std::string symbols = dtmf_digits(phone);
    if (symbols.empty()) {
        if (error) *error = tr("No playable DTMF digits in phone number");
        return false;
    }
    std::vector<int16_t> samples;
    append_silence(samples, kDtmfLead);
    // The gap goes only between two tones in a row; a pause replaces it rather than adding to it.
    bool after_tone = false;
    for (char symbol : symbols) {
        double low = 0, high = 0;
        if (symbol == ',') {
            append_silence(samples, kDtmfShortPause);
            after_tone = false;
        } else if (symbol == ';') {
            append_silence(samples, kDtmfLongPause);
            after_tone = false;
        } else if (dtmf_pair(symbol, low, high)) {
            if (after_tone) append_silence(samples, kDtmfGap);
            append_tone(samples, low, high);
            after_tone = true;
        }
    }
    append_silence(samples, kDtmfLead);
    return write_wav(path, samples, error);
}

}  // namespace veyla
