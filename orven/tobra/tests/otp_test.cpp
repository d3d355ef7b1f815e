/*
 * Checks the one-time-code and Base32 code against published test vectors and its own edge rules:
 * HOTP digits and secrets, the TOTP counter and time left, Base32 normalising and decoding limits,
 * and the grouping of codes for display. Most tests run a table of inputs and expected results
 * through one call and tag each failure with its input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orven/tobra/core/message.h"
#include "orven/tobra/core/otp.h"
#include "orven/tobra/tests/test_support.h"

namespace {

// Returns the code, or "none" when orven_tobra_hotp refuses the inputs.
std::string hotp(const std::string& secret, int alg, int digits, uint64_t counter) {
    char code[tobra::code_size] = {};
    if (!orven_tobra_hotp(secret.c_str(), alg, digits, counter, code)) return "none";
    return code;
}

TEST(Hotp, Rfc4226AppendixD) {
    // The RFC's ASCII secret, encoded to Base32 because the code takes secrets only in that form.
    const std::string secret = base32_encode("12345678901234567890");
    const char* expected[] = {"755224", "287082", "359152", "969429", "338314",
                              "254676", "287922", "162583", "399871", "520489"};
    for (uint64_t c = 0; c < 10; ++c) EXPECT_EQ(hotp(secret, TOBRA_SHA1, 6, c), expected[c]) << c;
}

TEST(Totp, Rfc6238AppendixB) {
    // One seed for each algorithm number 0 to 2; the row's codes are indexed the same way.
    const std::string keys[] = {base32_encode("12345678901234567890"),
                                base32_encode("12345678901234567890123456789012"),
                                base32_encode("1234567890123456789012345678901234567890123456789012345678901234")};
    struct Row {
        long long t;
        const char* codes[3];
    } rows[] = {
        {59, {"94287082", "46119246", "90693936"}},
        {1111111109, {"07081804", "68084774", "25091201"}},
        {1111111111, {"14050471", "67062674", "99943326"}},
        {1234567890, {"89005924", "91819424", "93441116"}},
        {2000000000, {"69279037", "90698825", "38618901"}},
        {20000000000LL, {"65353130", "77737706", "47863826"}},
    };
    for (const Row& r : rows)
        for (int alg = 0; alg < 3; ++alg)
            EXPECT_EQ(hotp(keys[alg], alg, 8, tobra::totp_counter(static_cast<time_t>(r.t), 30, nullptr)), r.codes[alg])
                << r.t << " alg " << alg;
}

TEST(Hotp, RefusesDigitsOutsideSixToEightAndBadSecrets) {
    const std::string secret = base32_encode("12345678901234567890");
    // Only 6 to 8 digits are allowed: 5 and 9 are refused, while 7 gives a seven-character code.
    EXPECT_EQ(hotp(secret, 0, 5, 0), "none");
    EXPECT_EQ(hotp(secret, 0, 9, 0), "none");
    // A single Base32 character and an empty secret are both refused.
    EXPECT_EQ(hotp("A", 0, 6, 0), "none");
    EXPECT_EQ(hotp("", 0, 6, 0), "none");
    EXPECT_EQ(hotp(secret, 0, 7, 0).size(), 7u);
    // An unknown algorithm computes with SHA-1.
    EXPECT_EQ(hotp(secret, 9, 6, 0), "755224");
}

TEST(Totp, CounterRule) {
    int32_t left = 0;
    // 59/30 is 1, and 30 minus 59 mod 30 leaves 1 second; at 60 a new period starts with all 30
    // seconds left.
    EXPECT_EQ(tobra::totp_counter(59, 30, &left), 1u);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(tobra::totp_counter(60, 30, &left), 2u);
    EXPECT_EQ(left, 30);
    EXPECT_EQ(tobra::totp_counter(59, 0, &left), 1u);  // period below 1 counts as 30
    EXPECT_EQ(tobra::totp_counter(59, -5, nullptr), 1u);
    // Negative times count from zero and report a full period left.
    EXPECT_EQ(tobra::totp_counter(-100, 30, &left), 0u);  // before the epoch
    EXPECT_EQ(left, 30);
}

struct NormCase {
    const char* input;
    // message is the text expected in the message buffer; it is empty for accepted inputs.
    const char* output;  // nullptr: refused
    const char* message;
};

TEST(Base32, NormaliseTable) {
    // Spaces, hyphens and lower case are tidied, and trailing padding is dropped even when a
    // newline splits it; padding in the middle, and the digits 0, 1, 8 and 9, are refused.
    const NormCase cases[] = {
        {"jbsw y3dp-ehpk 3pxp", "JBSWY3DPEHPK3PXP", ""},
        {"JBSWY3DPEHPK3PXP====", "JBSWY3DPEHPK3PXP", ""},
        {"JBSWY3DPEHPK3PX===\n==", "JBSWY3DPEHPK3PX", ""},
        {"JBSW=Y", nullptr, "Invalid Base32 padding"},
        {"A", nullptr, "Secret key is empty or invalid"},
        {"", nullptr, "Secret key is empty or invalid"},
        {" - \t=", nullptr, "Secret key is empty or invalid"},
        {"JBSW1", nullptr, "Secret contains non-Base32 characters"},
        {"JBSW0", nullptr, "Secret contains non-Base32 characters"},
        {"JBSW8", nullptr, "Secret contains non-Base32 characters"},
        {"JBSW9", nullptr, "Secret contains non-Base32 characters"},
        {"JBSW_Y", nullptr, "Secret contains non-Base32 characters"},
        {"JBSW.Y", nullptr, "Secret contains non-Base32 characters"},
    };
    for (const NormCase& c : cases) {
        char out[tobra::secret_size] = {};
        char msg[tobra::msg_size] = {};
        bool ok = orven_tobra_base32_normalize(c.input, out, msg);
        EXPECT_EQ(ok, c.output != nullptr) << c.input;
        if (c.output) {
            EXPECT_STREQ(out, c.output) << c.input;
        }
        EXPECT_STREQ(msg, c.message) << c.input;
    }
}

TEST(Base32, LengthLimits) {
    char out[tobra::secret_size];
    char msg[tobra::msg_size] = {};
    // 255 characters are accepted and 256 refused, so the limit is on the normalised text.
    std::string s255(255, 'A');
    EXPECT_TRUE(orven_tobra_base32_normalize(s255.c_str(), out, msg));
    EXPECT_EQ(strlen(out), 255u);
    std::string s256(256, 'A');
    EXPECT_FALSE(orven_tobra_base32_normalize(s256.c_str(), out, msg));
    EXPECT_STREQ(msg, "Secret is too long");

    // 256 decoded bytes fit; 257 do not.
    unsigned char bytes[tobra::secret_size];
    size_t len = 0;
    // 256 'x' bytes, encoded, decode back to 256 bytes that fill the output buffer.
    std::string b256 = base32_encode(std::string(256, 'x'));
    EXPECT_TRUE(orven_tobra_base32_decode(b256.c_str(), bytes, &len, msg, sizeof msg));
    EXPECT_EQ(len, 256u);
    std::string b257 = base32_encode(std::string(257, 'x'));
    EXPECT_FALSE(orven_tobra_base32_decode(b257.c_str(), bytes, &len, msg, sizeof msg));
    EXPECT_STREQ(msg, "Secret is too long");
    // No message buffer: still refused, nothing written.
    EXPECT_FALSE(orven_tobra_base32_decode("A", bytes, &len, nullptr, 0));
}

TEST(Base32, DecodesRfc4648Bytes) {
    unsigned char out[tobra::secret_size];
    size_t len = 0;
    // RFC 4648 vectors: padding is optional and lower case is accepted.
    ASSERT_TRUE(orven_tobra_base32_decode("MZXW6YTBOI======", out, &len, nullptr, 0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), len), "foobar");
    ASSERT_TRUE(orven_tobra_base32_decode("mzxw6ytb", out, &len, nullptr, 0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), len), "fooba");
}

TEST(CodeDisplay, Grouping) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{nullptr, "--- ---"}, {"", "--- ---"},      {"123456", "123 456"},
                 {"1234567", "123 4567"}, {"12345678", "1234 5678"}, {"12345", "12345"},
                 {"123456789012345678901234567", "12345678901234567890123"}};
    for (auto& c : cases) {
        char out[tobra::code_display_size];
        tobra_format_code_display(c.in, out);
        EXPECT_STREQ(out, c.out);
    }
}

}  // namespace
