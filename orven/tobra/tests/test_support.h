// Helpers shared by the core tests.
#ifndef ORVEN_TOBRA_TESTS_TEST_SUPPORT_H
#define ORVEN_TOBRA_TESTS_TEST_SUPPORT_H

#include <string>

// Plain RFC 4648 Base32 without padding, written independently of the code
// under test.
inline std::string base32_encode(const std::string& bytes) {
    static const char kAlpha[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 5) {
            out += kAlpha[(acc >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    if (bits > 0) out += kAlpha[(acc << (5 - bits)) & 31];
    return out;
}

#endif
