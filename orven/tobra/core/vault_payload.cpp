// The plaintext inside vault.enc.
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "orven/tobra/core/message.h"
#include "orven/tobra/core/otp.h"
#include "orven/tobra/core/util.h"
#include "orven/tobra/core/vault.h"

namespace {

// Longest payload record accepted, not counting its LF; the work buffer in tobra_payload_parse
// holds one record plus a terminator.
constexpr size_t kLineMax = 2047;
constexpr char kHex[] = "0123456789abcdef";

// Writes two lowercase hex digits per byte up to the NUL, so out needs 2 * strlen(text) + 1 bytes;
// "ab" becomes "6162".
void hex_encode(const char* text, char* out) {
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        out[n++] = kHex[*p >> 4];
        out[n++] = kHex[*p & 0x0F];
    }
    out[n] = '\0';
}

// Decodes at most max_digits hex digits of field into out (terminated).
bool hex_decode(const char* field, size_t max_digits, char* out) {
    size_t n = strlen(field);
    // An odd count can't be whole bytes, and max_digits bounds the output, so out needs max_digits
    // / 2 + 1 bytes; 62 digits fill at most 31 bytes plus the terminator.
    if (n > max_digits || n % 2) return false;
    for (size_t i = 0; i < n; i += 2) {
        int hi = base::hex_digit_value(field[i]), lo = base::hex_digit_value(field[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // Each pair becomes one byte; "4a" gives 4 << 4 | 10 = 0x4A.
        out[i / 2] = static_cast<char>(hi << 4 | lo);
    }
    out[n / 2] = '\0';
    return true;
}

// One non-empty payload line (in a writable work buffer) into the entry.
bool parse_line(char* line, tobra_entry* e, char* msg) {
    char* fields[9];
    int n = 0;
    // Splits at tabs in place, keeping up to nine field starts. If the ninth field still ends in a
    // tab, the next pass sets n to 10, so a line with extra fields fails the count check.
    for (char* p = line;;) {
        if (n == 9) {
            n = 10;
            break;
        }
        fields[n++] = p;
        char* tab = strchr(p, '\t');
        if (!tab) break;
        *tab = '\0';
        p = tab + 1;
    }
    if (n != 9) {
        tobra::set_message(msg, tobra::msg_size, "Malformed vault entry");
        return false;
    }
    // The entry is reset before any field is written, so nothing from a previous occupant of the
    // slot survives a partial parse.
    tobra::entry_reset(e);
    char secret[tobra::secret_size];
    // Fields 0 to 3 are the hex-encoded id, issuer, account and secret; the secret is decoded into
    // a stack buffer first.
    bool ok = hex_decode(fields[0], 62, e->id) && hex_decode(fields[1], 254, e->issuer) &&
              hex_decode(fields[2], 254, e->account) && hex_decode(fields[3], 510, secret);
    if (!ok) {
        // A partial decode may already hold secret bytes, so the buffer is wiped on this path as
        // well.
        OPENSSL_cleanse(secret, sizeof secret);
        tobra::set_message(msg, tobra::msg_size, "Malformed entry metadata");
        return false;
    }
    ok = orven_tobra_base32_normalize(secret, e->secret, msg);
    // The stack copy is wiped whether normalization succeeded or not.
    OPENSSL_cleanse(secret, sizeof secret);
    if (!ok) return false;

    unsigned long long algorithm, digits, period, type, counter;
    // Allowed ranges: algorithm 0 to 2, type 0 or 1, digits 6 to 8, and a period between
    // min_period and max_period. The counter may be any value read_decimal accepts.
    if (!tobra::read_decimal(fields[4], &algorithm) || algorithm > 2) {
        tobra::set_message(msg, tobra::msg_size, "Malformed algorithm in vault");
        return false;
    }
    if (!tobra::read_decimal(fields[7], &type) || type > 1) {
        tobra::set_message(msg, tobra::msg_size, "Malformed OTP type in vault");
        return false;
    }
    if (!tobra::read_decimal(fields[5], &digits) || digits < 6 || digits > 8 || !tobra::read_decimal(fields[6], &period) ||
        period < tobra::min_period || period > tobra::max_period || !tobra::read_decimal(fields[8], &counter)) {
        tobra::set_message(msg, tobra::msg_size, "Malformed OTP parameters in vault");
        return false;
    }
    // The checks above keep each value inside int32_t before the narrowing casts.
    e->algorithm = static_cast<int32_t>(algorithm);
    e->type = static_cast<int32_t>(type);
    e->digits = static_cast<int32_t>(digits);
    e->period = static_cast<int32_t>(period);
    e->counter = counter;
    // An entry stored without an id gets a new one, so it still loads and can be referred to.
    if (!e->id[0]) tobra::fresh_id(e->id);
    // No label field is stored in the payload; it is built here from the parsed entry.
    tobra::build_label(e);
    return true;
}

}  // namespace

bool tobra_serialize_payload(const tobra_vault* vault, tobra::secure_buffer* out, size_t* out_len) {
    // The count is clamped to between 0 and max_entries, so a bad count can't size or index past
    // the entry array.
    int32_t count = vault->count < 0 ? 0 : (vault->count > tobra::max_entries ? tobra::max_entries : vault->count);
    // Allows 1400 bytes per record plus 68 more; three entries get 3 * 1400 + 68 = 4268 bytes. A
    // record that doesn't fit fails the snprintf check below.
    size_t cap = static_cast<size_t>(count) * 1400 + 68;
    tobra::secure_buffer buf(cap);
    if (!buf.ok()) return false;
    char* p = buf.chars();
    memcpy(p, "TV1\n", 4);
    size_t len = 4;
    // id_hex and the issuer and account buffers are twice the size of the 32- and 128-byte copies
    // below, so a full copy plus its terminator fits.
    char id_hex[64], issuer_hex[256], account_hex[256], secret_hex[512];
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
        const tobra_entry& e = vault->entries[i];
        char id[32];
        orven_tobra_copy_str(id, sizeof id, e.id);
        // Only this local copy gets the fresh id; the vault itself is const and keeps its empty
        // id.
        if (!id[0]) tobra::fresh_id(id);
        char issuer[128], account[128];
        orven_tobra_copy_str(issuer, sizeof issuer, e.issuer);
        orven_tobra_copy_str(account, sizeof account, e.account);
        hex_encode(id, id_hex);
        hex_encode(issuer, issuer_hex);
        hex_encode(account, account_hex);
        char secret[tobra::secret_size];
        orven_tobra_copy_str(secret, sizeof secret, e.secret);
        hex_encode(secret, secret_hex);
        // The plaintext secret copy is wiped as soon as it has been hex-encoded.
        OPENSSL_cleanse(secret, sizeof secret);
        // Nine TAB-separated fields in the order parse_line reads them; any type other than 1 is
        // written as 0.
        int w = snprintf(p + len, cap - len, "%s\t%s\t%s\t%s\t%d\t%d\t%d\t%d\t%llu\n", id_hex, issuer_hex, account_hex,
                         secret_hex, e.algorithm, e.digits, e.period, e.type == 1 ? 1 : 0,
                         static_cast<unsigned long long>(e.counter));
        // Truncation or an encoding error fails the whole save, so a payload missing records is
        // never returned.
        if (w < 0 || static_cast<size_t>(w) >= cap - len)
            ok = false;
        else
            len += static_cast<size_t>(w);
    }
    // secret_hex still holds the last entry's encoded secret; buf wipes itself when it goes out of
    // scope on failure.
    OPENSSL_cleanse(secret_hex, sizeof secret_hex);
    if (!ok) return false;
    *out = std::move(buf);
    *out_len = len;
    return true;
}

bool tobra_parse_payload(const char* data, size_t len, tobra_entry* entries, int32_t* count, char* msg) {
    *count = 0;
    // Anything shorter than the "TV1\n" magic, or with a different magic, is refused before any
    // record is read.
    if (len < 4 || memcmp(data, "TV1\n", 4) != 0) {
        tobra::set_message(msg, tobra::msg_size, "Corrupted vault payload");
        return false;
    }
    char work[kLineMax + 1];
    bool ok = true;
    int32_t n = 0;
    size_t pos = 4;
    while (pos < len) {
        const char* start = data + pos;
        const char* lf = static_cast<const char*>(memchr(start, '\n', len - pos));
        size_t line_len = lf ? static_cast<size_t>(lf - start) : len - pos;
        // Every record, including the last, must end in LF. A payload of "TV1\nabc" fails here, as
        // does any record longer than kLineMax.
        if (!lf || line_len > kLineMax) {
            tobra::set_message(msg, tobra::msg_size, "Corrupted vault record");
            ok = false;
            break;
        }
        pos += line_len + 1;
        // Blank lines are skipped, so "TV1\n" alone parses to zero entries.
        if (line_len == 0) continue;
        // The limit is checked before the next slot is written, so entries is never filled past
        // max_entries.
        if (n >= tobra::max_entries) {
            tobra::set_message(msg, tobra::msg_size, "Too many vault entries");
            ok = false;
            break;
        }
        memcpy(work, start, line_len);
        work[line_len] = '\0';
        if (memchr(work, '\0', line_len)) {
            // An embedded NUL would silently cut the line short.
            tobra::set_message(msg, tobra::msg_size, "Malformed vault entry");
            ok = false;
            break;
        }
        if (!parse_line(work, &entries[n], msg)) {
            ok = false;
            break;
        }
        ++n;
    }
    // work holds the last record, including its hex secret, so it is wiped on every way out of the
    // loop.
    OPENSSL_cleanse(work, sizeof work);
    // On failure count stays 0, even though earlier slots in entries may already have been filled.
    if (ok) *count = n;
    return ok;
}
