/*
 * Tests the plain-text vault payload: tobra_parse_payload reads it into an entry array, and
 * tobra_serialize_payload writes it from a tobra_vault. The payload is "TV1\n" followed by one
 * newline-ended record per entry, with blank lines skipped. Each record holds id, issuer, account
 * and secret as hex, then algorithm, digits, period, type and counter as decimals, all
 * tab-separated. The hex and line helpers build records without the code under test. The refusal
 * table pins the exact message for each malformed part and the order in which the numeric fields
 * are checked.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "orven/tobra/core/message.h"
#include "orven/tobra/core/vault.h"

namespace {

// Two lowercase digits per byte, high nibble first, so "id" becomes "6964".
std::string hex(const std::string& s) {
    static const char k[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += k[c >> 4];
        out += k[c & 15];
    }
    return out;
}

std::string line(const std::string& id, const std::string& issuer, const std::string& account,
                 const std::string& secret, const std::string& nums) {
    // nums is copied as given, so a test can pass any count or form of numeric fields.
    return hex(id) + "\t" + hex(issuer) + "\t" + hex(account) + "\t" + hex(secret) + "\t" + nums + "\n";
}

struct Parsed {
    bool ok;
    int32_t count;
    std::string msg;
    std::unique_ptr<tobra_entry[]> entries;
};

Parsed parse(const std::string& payload) {
    // count starts at -1 so that a count the parser never writes stays visible, and entries has
    // room for tobra::max_entries records.
    Parsed p{false, -1, "", std::make_unique<tobra_entry[]>(tobra::max_entries)};
    char msg[tobra::msg_size] = {};
    p.ok = tobra_parse_payload(payload.data(), payload.size(), p.entries.get(), &p.count, msg);
    p.msg = msg;
    return p;
}

TEST(Payload, EmptyVault) {
    Parsed p = parse("TV1\n");
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.count, 0);
}

TEST(Payload, FullLine) {
    // The blank lines around the record are skipped. The secret's blank is dropped and its letters
    // upper-cased, and the label is rebuilt as "issuer: account".
    Parsed p = parse("TV1\n\n" + line("0123456789abcdef", "GitHub", "me@example.org", "jbswy3dp ehpk3pxp", "2\t8\t60\t1\t42") + "\n");
    ASSERT_TRUE(p.ok) << p.msg;
    ASSERT_EQ(p.count, 1);
    const tobra_entry& e = p.entries[0];
    EXPECT_STREQ(e.id, "0123456789abcdef");
    EXPECT_STREQ(e.issuer, "GitHub");
    EXPECT_STREQ(e.account, "me@example.org");
    EXPECT_STREQ(e.secret, "JBFHX9CSUMMI2IFV");
    EXPECT_STREQ(e.label, "GitHub: me@example.org");
    EXPECT_EQ(e.algorithm, 2);
    EXPECT_EQ(e.digits, 8);
    EXPECT_EQ(e.period, 60);
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.counter, 42u);
}

TEST(Payload, RefusalTable) {
    const std::string ok_nums = "0\t6\t30\t0\t0";
    const std::string good = line("id", "I", "A", "JBFHX9CSUMMI2IFV", ok_nums);
    struct {
        std::string payload;
        const char* msg;
    } cases[] = {
        {"TV1", "Corrupted vault payload"},
        {"TV2\n", "Corrupted vault payload"},
        {"TV1\n" + good.substr(0, good.size() - 1), "Corrupted vault record"},
        {"TV1\n" + std::string(2048, 'a') + "\n", "Corrupted vault record"},
        {"TV1\na\tb\tc\td\t0\t6\t30\t0\n", "Malformed vault entry"},
        {"TV1\n" + good.substr(0, good.size() - 1) + "\t0\n", "Malformed vault entry"},
        {"TV1\n" + hex("id") + "\t4\t\t" + hex("JBSWY3DP") + "\t" + ok_nums + "\n", "Malformed entry metadata"},
        {"TV1\n" + hex("id") + "\tzz\t\t" + hex("JBSWY3DP") + "\t" + ok_nums + "\n", "Malformed entry metadata"},
        {"TV1\n" + std::string(64, 'a') + "\t\t\t" + hex("JBSWY3DP") + "\t" + ok_nums + "\n", "Malformed entry metadata"},
        {"TV1\n" + line("id", "", "", "", ok_nums), "Secret key is empty or invalid"},
        {"TV1\n" + line("id", "", "", "JBSW1", ok_nums), "Secret contains non-Base32 characters"},
        {"TV1\n" + line("id", "", "", "JBSWY3DP", "3\t6\t30\t0\t0"), "Malformed algorithm in vault"},
        {"TV1\n" + line("id", "", "", "JBSWY3DP", "-1\t6\t30\t0\t0"), "Malformed algorithm in vault"},
        {"TV1\n" + line("id", "", "", "JBSWY3DP", "0\t6\t30\t2\t0"), "Malformed OTP type in vault"},
        {"TV1\n" + line("id", "", "", "JBSWY3DP", "0\t9\t30\t0\t0"), "Malformed OTP parameters in vault"},
        {"TV1\n" + line("id", "", "", "JBSWY3DP", "0\t6\t9\t0\t0"), "Malformed OTP parameters in vault"},
        {"TV1\n" + line("id", "", "", "JBSWY3DP", "0\t6\t3601\t0\t0"), "Malformed OTP parameters in vault"},
        {"TV1\n" + line("id", "", "", "JBSWY3DP", "0\t6\t30\t0\t18446744073709551616"), "Malformed OTP parameters in vault"},
        {"TV1\n" + line("id", "", "", "JBSWY3DP", "0\t6\t30\t0\t1x"), "Malformed OTP parameters in vault"},
        // The algorithm is checked before the type, and both before digits.
        {"TV1\n" + line("id", "", "", "JBSWY3DP", "7\t9\t30\t5\t0"), "Malformed algorithm in vault"},
        {"TV1\n" + line("id", "", "", "JBSWY3DP", "0\t9\t30\t5\t0"), "Malformed OTP type in vault"},
    };
    // A missing or wrong header is a payload error, and a record with no final newline or of 2048
    // bytes is a record error. Eight or ten fields make a malformed entry. Odd-length hex, non-hex
    // digits or a 64-digit id (32 bytes) are malformed metadata. The rest are range errors, with
    // 2^64 and "1x" both refused as counters.
    for (auto& c : cases) {
        Parsed p = parse(c.payload);
        EXPECT_FALSE(p.ok) << c.payload;
        EXPECT_EQ(p.msg, c.msg) << c.payload;
    }
}

TEST(Payload, LimitsAndCase) {
    std::string payload = "TV1\n";
    // Each record has an empty id, issuer and account and the largest uint64_t counter. All 128
    // records are accepted, and a 129th is refused below.
    for (int i = 0; i < 128; ++i) payload.append("\n").append(line("", "", "", "JBSWY3DP", "0\t6\t30\t0\t18446744073709551615"));
    Parsed p = parse(payload);
    ASSERT_TRUE(p.ok) << p.msg;
    EXPECT_EQ(p.count, 128);
    EXPECT_EQ(p.entries[127].counter, 18446744073709551615ull);
    EXPECT_EQ(strlen(p.entries[5].id), 16u);  // empty ids get a fresh one
    EXPECT_STREQ(p.entries[5].label, "Account");
    Parsed over = parse(payload + line("x", "", "", "JBSWY3DP", "0\t6\t30\t0\t0"));
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.msg, "Too many vault entries");

    std::string upper = hex("GitHub");
    // Upper-case hex is accepted too: "476974487562" decodes to "GitHub".
    for (char& c : upper) c = static_cast<char>(toupper(c));
    Parsed u = parse("TV1\n" + hex("id") + "\t" + upper + "\t\t" + hex("JBSWY3DP") + "\t0\t6\t30\t0\t0\n");
    ASSERT_TRUE(u.ok);
    EXPECT_STREQ(u.entries[0].issuer, "GitHub");
}

TEST(Payload, SerialiseWritesTheFieldOrderAndLowerCaseHex) {
    auto vault = std::make_unique<tobra_vault>();
    vault->count = 2;
    tobra::entry_reset(&vault->entries[0]);
    orven_tobra_copy_str(vault->entries[0].id, 32, "00ff00ff00ff00ff");
    // The tab inside the issuer survives because text fields are written as hex and so never hold
    // a field separator.
    orven_tobra_copy_str(vault->entries[0].issuer, 128, "Ex\tample");
    orven_tobra_copy_str(vault->entries[0].secret, 256, "JBSWY3DP");
    vault->entries[0].type = 1;
    vault->entries[0].algorithm = 1;
    vault->entries[0].digits = 7;
    vault->entries[0].period = 45;
    vault->entries[0].counter = 9;
    // The second entry is left without an id.
    tobra::entry_reset(&vault->entries[1]);
    orven_tobra_copy_str(vault->entries[1].secret, 256, "MZXW6");
    tobra::secure_buffer out;
    size_t len = 0;
    ASSERT_TRUE(tobra_serialize_payload(vault.get(), &out, &len));
    std::string text(out.chars(), len);
    std::string first = "TV1\n" + hex("00ff00ff00ff00ff") + "\t" + hex("Ex\tample") + "\t\t" + hex("JBSWY3DP") + "\t1\t7\t45\t1\t9\n";
    ASSERT_EQ(text.substr(0, first.size()), first);
    // The entry without an id is written with a fresh one but keeps its own empty.
    std::string second = text.substr(first.size());
    // There are 32 hex digits before the first tab because the fresh id has 16 characters, two
    // digits each.
    EXPECT_EQ(second.find('\t'), 32u);
    EXPECT_STREQ(vault->entries[1].id, "");
    Parsed p = parse(text);
    ASSERT_TRUE(p.ok);
    EXPECT_STREQ(p.entries[0].issuer, "Ex\tample");
}

}  // namespace
