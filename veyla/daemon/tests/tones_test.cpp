/*
 * Checks the WAV writer, the default chime and the DTMF tone files byte by byte. Files are read
 * back as strings, and header fields are decoded with u32_at and u16_at. The header is 44 bytes
 * for 16-bit stereo PCM at 48000 Hz, so a frame is four bytes and sample i starts at byte 44 + 2i.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "veyla/daemon/tones.h"
#include "veyla/daemon/tests/test_util.h"
#include "veyla/daemon/wav.h"

namespace veyla {
namespace {

uint32_t u32_at(const std::string& b, size_t at) {
    // Each byte goes through uint8_t so a negative char cannot sign-extend, and the top byte is
    // widened to uint32_t before the shift by 24.
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t u16_at(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

TEST(Wav, LittleEndianWriters) {
    std::vector<uint8_t> out;
    // Only the low 16 bits of the value are written.
    put_u16le(out, 0x12345678);
    put_u32le(out, 0xA1B2C3D4);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x78, 0x56, 0xD4, 0xC3, 0xB2, 0xA1}));
}

TEST(Wav, HeaderIsConstantAndSamplesFollow) {
    testing_support::TempDir dir;
    // Four samples give 8 data bytes and a RIFF size of 36 + 8 = 44. The byte rate is 48000 × 2
    // channels × 2 bytes = 192000.
    ASSERT_TRUE(write_wav(dir.file("a.wav"), {1, -2, 0x7fff, -0x8000}, nullptr));
    std::string b = test::read_text(dir.file("a.wav"));
    ASSERT_EQ(b.size(), 52u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(u32_at(b, 4), 44u);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32_at(b, 16), 16u);
    EXPECT_EQ(u16_at(b, 20), 1);
    EXPECT_EQ(u16_at(b, 22), 2);
    EXPECT_EQ(u32_at(b, 24), 48000u);
    EXPECT_EQ(u32_at(b, 28), 192000u);
    EXPECT_EQ(u16_at(b, 32), 4);
    EXPECT_EQ(u16_at(b, 34), 16);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(u32_at(b, 40), 8u);
    // The samples follow in order as little-endian 16-bit values.
    EXPECT_EQ(b.substr(44), std::string("\x01\x00\xfe\xff\xff\x7f\x00\x80", 8));
}

TEST(Wav, FailedWriteKeepsTheOldFile) {
    testing_support::TempDir dir;
    test::write_text(dir.file("f"), "x");
    std::string error;
    // The target lies under a regular file, so the write fails, fills error and leaves f
    // untouched.
    EXPECT_FALSE(write_wav(dir.file("f/under.wav"), {0, 0}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(test::read_text(dir.file("f")), "x");
}

TEST(Chime, FileLayout) {
    testing_support::TempDir dir;
    ASSERT_TRUE(write_default_chime(dir.file("chime.wav"), nullptr));
    std::string b = test::read_text(dir.file("chime.wav"));
    // 211200 two-byte samples make 422400 data bytes, plus the 44-byte header. The RIFF size is
    // the total minus 8.
    ASSERT_EQ(b.size(), 422444u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(u32_at(b, 4), 422436u);
    EXPECT_EQ(u32_at(b, 40), 422400u);
}

TEST(Chime, SilentStartAndEndAndBoundedPeak) {
    std::vector<int16_t> s = synth_default_chime();
    // 211200 samples are 105600 stereo frames, which is 2.2 s at 48000 Hz.
    ASSERT_EQ(s.size(), 211200u);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 0);
    // The last note ends at 2.01 s (frame 96480).
    for (size_t i = 96480 * 2 + 2; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_LE(peak, 31129);  // 0.95 of full scale
    // The peak must also stand well above silence.
    EXPECT_GT(peak, 8000);
    // The notes sound in the first milliseconds.
    EXPECT_NE(std::count(s.begin(), s.begin() + 2000, 0), 2000);
}

TEST(Dtmf, DigitsTable) {
    // "+" becomes "00", w or W becomes ';' and p or P becomes ','. Letters a to d are upper-cased,
    // while other letters, spaces and punctuation are dropped. A string of pauses alone yields an
    // empty result.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"+49 (30) 123-45 w 6", "00493012345;6"},
        {"+1 555 0100", "0015550100"},
        {"*31#", "*31#"},
        {"abcd ABCD efg", "ABCDABCD"},
        {"1,2;3p4P5w6W7", "1,2;3,4,5;6;7"},
        {",;p", ""},
        {"hello", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dtmf_digits(c.in), c.out) << c.in;
    }
}

TEST(Dtmf, SingleToneLayout) {
    testing_support::TempDir dir;
    ASSERT_TRUE(write_dtmf_wav("1", dir.file("one.wav"), nullptr));
    std::string b = test::read_text(dir.file("one.wav"));
    // One digit makes 1920 silent frames, 5280 tone frames and 1920 silent frames: 9120 frames,
    // 18240 samples, 36480 data bytes and 36524 bytes in all.
    EXPECT_EQ(b.size(), 36524u);
    EXPECT_EQ(u32_at(b, 40), 18240u * 2);
    auto sample = [&b](size_t i) { return static_cast<int16_t>(u16_at(b, 44 + 2 * i)); };
    for (size_t i = 0; i < 1920 * 2; ++i) ASSERT_EQ(sample(i), 0);
    for (size_t i = (1920 + 5280) * 2; i < 18240; ++i) ASSERT_EQ(sample(i), 0);
    // Both channels carry the same value; the tone starts from a fade.
    bool sounding = false;
    for (size_t f = 1920; f < 1920 + 5280; ++f) {
        ASSERT_EQ(sample(2 * f), sample(2 * f + 1));
        sounding = sounding || sample(2 * f) != 0;
    }
    EXPECT_TRUE(sounding);
    // Row 697 Hz and column 1209 Hz, with the linear fades at both ends.
    for (int n : {0, 100, 191, 192, 2640, 5087, 5088, 5279}) {
        double t = n / 48000.0;
        // Each fade lasts 192 frames (4 ms). For example, n = 100 scales by 100/192, n = 5279
        // gives 0, and n = 2640 gets the full 0.36 + 0.44 mix.
        double envelope = n <= 191 ? n / 192.0 : (n >= 5088 ? (5279 - n) / 192.0 : 1.0);
        double v = (0.36 * std::sin(6.283185307179586 * 697 * t) + 0.44 * std::sin(6.283185307179586 * 1209 * t)) *
                   envelope;
        EXPECT_EQ(sample(2 * (1920 + n)), static_cast<int16_t>(std::llround(v * 32767))) << n;
    }
}

TEST(Dtmf, GapsBetweenTones) {
    testing_support::TempDir dir;
    // Two tones are separated by a 3360-frame gap (70 ms). A ',' replaces that gap with 24000
    // frames (0.5 s) and a ';' with 48000 (1 s). A leading pause comes after the opening 1920
    // silent frames.
    struct Case {
        const char* phone;
        uint32_t frames;
    } cases[] = {
        {"12", 1920 + 5280 + 3360 + 5280 + 1920},
        {"1,2", 1920 + 5280 + 24000 + 5280 + 1920},
        {"1;2", 1920 + 5280 + 48000 + 5280 + 1920},
        {",1", 1920 + 24000 + 5280 + 1920},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write_dtmf_wav(c.phone, dir.file("t.wav"), nullptr)) << c.phone;
        std::string b = test::read_text(dir.file("t.wav"));
        // Data bytes are four per stereo frame.
        EXPECT_EQ(u32_at(b, 40), c.frames * 4) << c.phone;
    }
}

TEST(Dtmf, NoToneSymbolsFail) {
    testing_support::TempDir dir;
    std::string error;
    EXPECT_FALSE(write_dtmf_wav("xyz hello", dir.file("x.wav"), &error));
    // A number with no DTMF symbol fails with this exact message and writes no file.
    EXPECT_EQ(error, "No playable DTMF digits in phone number");
    EXPECT_FALSE(test::file_exists(dir.file("x.wav")));
}

}  // namespace
}  // namespace veyla
