#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orven/tobra/core/message.h"
#include "orven/tobra/core/otpauth.h"

namespace {

// Outcome of one parse call. The entry is read even on failure, where the tests expect it reset to
// its defaults.
struct Result {
    bool ok;
    tobra_entry e;
    std::string msg;
};

Result parse(const std::string& uri) {
    Result r{};
    // Zero-filled so msg reads as an empty string when the parser writes no message.
    char msg[tobra::msg_size] = {};
    r.ok = orven_tobra_parse_otpauth_uri(uri.c_str(), &r.e, msg);
    r.msg = msg;
    return r;
}

TEST(Otpauth, FullUri) {
    // Leading blanks and the trailing newline are trimmed, and %20 and %40 are decoded in the
    // label path, while the issuer parameter keeps its '+' as written. SHA256 maps to algorithm 1,
    // the label is rebuilt as "issuer: account", and a 16-character id is generated.
    Result r = parse("  otpauth://totp/ACME%20Co:john.doe%40email.com?secret=HXDMVJECJJWSRB3HWIZR4IFUGFTMXBOZ"
                     "&issuer=ACME+Co&algorithm=SHA256&digits=8&period=60\n");
    ASSERT_TRUE(r.ok) << r.msg;
    EXPECT_EQ(r.e.type, 0);
    EXPECT_STREQ(r.e.issuer, "ACME+Co");  // '+' is not a blank
    EXPECT_STREQ(r.e.account, "john.doe@email.com");
    EXPECT_STREQ(r.e.secret, "HXDMVJECJJWSRB3HWIZR4IFUGFTMXBOZ");
    EXPECT_EQ(r.e.algorithm, 1);
    EXPECT_EQ(r.e.digits, 8);
    EXPECT_EQ(r.e.period, 60);
    EXPECT_STREQ(r.e.label, "ACME+Co: john.doe@email.com");
    EXPECT_EQ(strlen(r.e.id), 16u);
}

TEST(Otpauth, UpperCaseAndDecodingRules) {
    // Scheme, type and parameter names match without regard to case, and the secret is
    // upper-cased. In the path, %3A decodes to a colon and the first colon splits issuer from
    // account. %zz is not a valid escape and is kept as written, and %00 ends up as a blank in the
    // account.
    Result r = parse("OTPAUTH://HOTP/My%3ABank%20X:Al%zzice%00B?SECRET=jbswy3dp&Counter=7&ALGORITHM=sha512");
    ASSERT_TRUE(r.ok) << r.msg;
    EXPECT_EQ(r.e.type, 1);
    EXPECT_STREQ(r.e.issuer, "My");  // an encoded colon splits too
    EXPECT_STREQ(r.e.account, "Bank X:Al%zzice B");
    EXPECT_EQ(r.e.counter, 7u);
    EXPECT_EQ(r.e.algorithm, 2);
    EXPECT_STREQ(r.e.secret, "JBSWY3DP");
}

TEST(Otpauth, PairsOverrideAndIssuerRules) {
    // An empty issuer parameter falls back to the label's prefix, and the second secret replaces
    // the first. Empty digits and period keep the defaults 6 and 30. A pair without '=' and one
    // with an empty name are ignored.
    Result r = parse("otpauth://totp/Lbl:acct?issuer=&secret=AAAA&secret=JBSWY3DP&digits=&period=&noeq&=x");
    ASSERT_TRUE(r.ok) << r.msg;
    EXPECT_STREQ(r.e.issuer, "Lbl");
    EXPECT_STREQ(r.e.secret, "JBSWY3DP");
    EXPECT_EQ(r.e.digits, 6);
    EXPECT_EQ(r.e.period, 30);
    Result other = parse("otpauth://totp/Lbl:acct?issuer=Real&secret=JBSWY3DP&counter=5");
    EXPECT_STREQ(other.e.issuer, "Real");
    EXPECT_EQ(other.e.counter, 5u);  // kept for TOTP too
    // An empty label path still parses, with the label falling back to "Account".
    Result empty = parse("otpauth://totp/?secret=JBSWY3DP");
    ASSERT_TRUE(empty.ok);
    EXPECT_STREQ(empty.e.label, "Account");
    // Without a colon, the whole decoded path, trimmed of its blanks, becomes the account and the
    // issuer stays empty.
    Result no_colon = parse("otpauth://totp/%20solo%20?secret=JBSWY3DP");
    EXPECT_STREQ(no_colon.e.issuer, "");
    EXPECT_STREQ(no_colon.e.account, "solo");
}

TEST(Otpauth, RefusalTable) {
    struct {
        const char* uri;
        const char* msg;
    } cases[] = {
        {"http://totp/x?secret=JBSWY3DP", "URI must start with otpauth://"},
        {"otpauth://totp", "Missing OTP type (totp or hotp)"},
        {"otpauth:///x?secret=JBSWY3DP", "Missing OTP type (totp or hotp)"},
        {"otpauth://motp/x?secret=JBSWY3DP", "Unsupported OTP type (use totp or hotp)"},
        {"otpauth://totp/x", "URI is missing query parameters"},
        {"otpauth://totp/x?secret=JBSWY3DP&digits=10", "Digits must be 6, 7, or 8"},
        {"otpauth://totp/x?secret=JBSWY3DP&digits=6x", "Digits must be 6, 7, or 8"},
        {"otpauth://totp/x?secret=JBSWY3DP&period=5", "Period must be 10-3600 seconds"},
        {"otpauth://totp/x?secret=JBSWY3DP&period=3601", "Period must be 10-3600 seconds"},
        {"otpauth://totp/x?secret=JBSWY3DP&algorithm=MD5", "Unsupported algorithm (use SHA1, SHA256, or SHA512)"},
        {"otpauth://hotp/x?secret=JBSWY3DP&counter=-1", "Invalid HOTP counter"},
        {"otpauth://hotp/x?secret=JBSWY3DP&counter=18446744073709551616", "Invalid HOTP counter"},
        {"otpauth://totp/x?secret=JBSWY3DP&secret=", "URI is missing secret parameter"},
        {"otpauth://totp/x?issuer=A", "URI is missing secret parameter"},
        {"otpauth://totp/x?secret=JBSW1", "Secret contains non-Base32 characters"},
    };
    // Each refused URI must give its exact message and leave the entry reset, with an empty secret
    // and six digits. Counter 18446744073709551616 is 2^64, one past the uint64_t range. A
    // repeated secret that is empty counts as missing, since the later pair wins.
    for (auto& c : cases) {
        Result r = parse(c.uri);
        EXPECT_FALSE(r.ok) << c.uri;
        EXPECT_EQ(r.msg, c.msg) << c.uri;
        EXPECT_STREQ(r.e.secret, "") << c.uri;
        EXPECT_EQ(r.e.digits, 6) << c.uri;
    }
}

TEST(Otpauth, FindsOnlyTheFirstUriLine) {
    char line[tobra::uri_max + 1];
    // The prefix is matched without regard to case after leading blanks. CR and empty lines are
    // skipped, and trailing blanks and tabs are cut from the result.
    ASSERT_EQ(tobra::find_otpauth_line("note\r\n\n   OtpAuth://totp/a?secret=JBSWY3DP  \t\nsecond", line),
              tobra::uri_line::found);
    EXPECT_STREQ(line, "OtpAuth://totp/a?secret=JBSWY3DP");
    // Only the first line starting with the prefix is taken, even when it cannot parse; the later
    // good line is never reached.
    ASSERT_EQ(tobra::find_otpauth_line("otpauth://bad\notpauth://totp/a?secret=JBSWY3DP", line),
              tobra::uri_line::found);
    EXPECT_STREQ(line, "otpauth://bad");
    EXPECT_EQ(tobra::find_otpauth_line("nothing here\n x otpauth://totp/a?secret=A", line), tobra::uri_line::none);
    EXPECT_EQ(tobra::find_otpauth_line("", line), tobra::uri_line::none);
}

// A URI of exactly n bytes whose secret comes last, so that any cut of it
// falls inside the secret.
std::string uri_of_length(size_t n) {
    const std::string head = "otpauth://totp/Bank:me?issuer=Bank&pad=";
    const std::string tail = "&secret=JBMRJ6EKCWZR0FQOGWITP2VPTILP1DCI";
    // Precondition: n is at least head.size() + tail.size(), which is 39 + 40 = 79 bytes. For n =
    // 2047, the limit the parser's message names, the padding is 2047 - 79 = 1968 'x' characters.
    return head + std::string(n - head.size() - tail.size(), 'x') + tail;
}

TEST(Otpauth, CutLinesAreNeverHandedOn) {
    using namespace std::string_literals;
    const std::string at_limit = uri_of_length(tobra::uri_max);
    const std::string over_limit = uri_of_length(tobra::uri_max + 1);
    const std::string short_uri = "otpauth://totp/a?secret=JBFHX9CSUMMI2IFV";
    const std::string nul_uri = "otpauth://totp/a?secret=JBSWY3DP\0EHPK3PXP"s;
    // text_cut tells the finder that the text may end mid-line. A final line without a newline
    // that looks like an otpauth line, even a bare prefix such as "OTPA", is then cut_off, while
    // the same line followed by a newline is found.
    const struct {
        std::string text;
        bool text_cut;
        tobra::uri_line expected;
        std::string line;
    } rows[] = {
        {at_limit, false, tobra::uri_line::found, at_limit},
        {"  " + at_limit + " \t\r\nmore", false, tobra::uri_line::found, at_limit},
        {over_limit, false, tobra::uri_line::too_long, ""},
        {over_limit + "\n" + short_uri, false, tobra::uri_line::too_long, ""},  // later lines never count
        {"notes\n" + short_uri, true, tobra::uri_line::cut_off, ""},
        {"notes\n" + short_uri.substr(0, 30), true, tobra::uri_line::cut_off, ""},
        {"notes\nOTPA", true, tobra::uri_line::cut_off, ""},
        {"notes\n" + short_uri + "\n", true, tobra::uri_line::found, short_uri},
        {short_uri + "\nnotes", true, tobra::uri_line::found, short_uri},
        {"notes\nmore notes", true, tobra::uri_line::none, ""},
        // A NUL inside the line would cut it for the parser; elsewhere it is
        // a byte of some other line.
        {nul_uri + "\n", false, tobra::uri_line::holds_nul, ""},
        {short_uri + "\0 \nmore"s, false, tobra::uri_line::holds_nul, ""},
        {"\0otpauth:\0\n"s + short_uri, false, tobra::uri_line::found, short_uri},
        // An editor's byte-order mark before the first line.
        {"\xEF\xBB\xBF" + short_uri, false, tobra::uri_line::found, short_uri},
    };
    // Shared by every row, so each call must set it; rows expecting no line check that it was
    // emptied rather than left over from the previous row.
    char line[tobra::uri_max + 1];
    for (const auto& r : rows) {
        EXPECT_EQ(tobra::find_otpauth_line(r.text, line, r.text_cut), r.expected) << r.text;
        EXPECT_EQ(line, r.line) << r.text;
    }
}

TEST(Otpauth, ParserRefusesRatherThanCuts) {
    // One byte over the limit is refused as a whole, and no part of the secret is kept in the
    // entry.
    Result r = parse(uri_of_length(tobra::uri_max + 1));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.msg, "otpauth:// URI is longer than 2047 bytes; nothing was imported");
    EXPECT_STREQ(r.e.secret, "");
    // At the limit, blanks around it included, the secret after a query
    // longer than 1535 bytes comes through whole.
    r = parse("\n  " + uri_of_length(tobra::uri_max) + "  ");
    ASSERT_TRUE(r.ok) << r.msg;
    EXPECT_STREQ(r.e.secret, "JBMRJ6EKCWZR0FQOGWITP2VPTILP1DCI");
}

}  // namespace
