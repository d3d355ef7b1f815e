/*
 * Turns Base32 account secrets into key bytes and those into HOTP/TOTP codes with OpenSSL HMAC.
 * walk_base32 holds the character and padding rules that the decoder and the normaliser share.
 * orven_tobra_hotp decodes the secret, runs HMAC over the big-endian counter through a per-hash
 * context cached in contexts, and truncates the result to the digits asked for. totp_counter maps
 * wall time to that counter, and otp_release frees the cached contexts whenever secrets are wiped.
 */
#include "orven/tobra/core/otp.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/params.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "orven/tobra/core/message.h"

namespace {

// Message ids, translated by set_message when fail reports them.
constexpr const char* kEmpty = "Secret key is empty or invalid";
constexpr const char* kPadding = "Invalid Base32 padding";
constexpr const char* kAlphabet = "Secret contains non-Base32 characters";
constexpr const char* kTooLong = "Secret is too long";

bool is_separator(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-'; }

// Value 0..31 of a Base32 character, -1 for anything else.
int base32_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= '2' && c <= '7') return c - '2' + 26;
    return -1;
}

void fail(char* msg, size_t cap, const char* msgid) {
    if (msg && cap) tobra::set_message(msg, cap, msgid);
}

// Walks the text with the shared character and padding rules, calling
// take(value, original byte) for each Base32 character. take returns false
// to stop with kTooLong.
template <typename Take>
bool walk_base32(const char* text, char* msg, size_t cap, Take take) {
    bool padding = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        unsigned char c = *p;
        if (is_separator(c)) continue;
        // '=' only switches into padding mode; a Base32 character after it fails with kPadding,
        // while more '=' and separators are still accepted.
        if (c == '=') {
            padding = true;
            continue;
        }
        if (padding) {
            fail(msg, cap, kPadding);
            return false;
        }
        int v = base32_value(c);
        if (v < 0) {
            fail(msg, cap, kAlphabet);
            return false;
        }
        if (!take(v, c)) {
            fail(msg, cap, kTooLong);
            return false;
        }
    }
    return true;
}

const char* digest_name(int32_t algorithm) {
    switch (algorithm) {
        case TOBRA_SHA256: return "SHA256";
        case TOBRA_SHA512: return "SHA512";
        default: return "SHA1";
    }
}

// One HMAC context per hash, kept between codes: fetching the algorithm and
// the digest for every code costs more than the HMAC itself. The context
// holds state derived from the last key until tobra::otp_release frees (and
// thereby wipes) it.
EVP_MAC_CTX* contexts[3] = {};

EVP_MAC_CTX* hmac_context(int32_t algorithm) {
    // Slot 0 serves SHA1 and any unknown algorithm value, matching digest_name's default.
    int slot = algorithm == TOBRA_SHA256 ? 1 : (algorithm == TOBRA_SHA512 ? 2 : 0);
    if (!contexts[slot]) {
        EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (!mac) return nullptr;
        EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
        // The new context holds its own reference to the MAC, so the fetched handle can be
        // released at once.
        EVP_MAC_free(mac);
        if (!ctx) return nullptr;
        OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string("digest", const_cast<char*>(digest_name(algorithm)), 0),
            OSSL_PARAM_construct_end()};
        if (EVP_MAC_CTX_set_params(ctx, params) != 1) {
            EVP_MAC_CTX_free(ctx);
            return nullptr;
        }
        contexts[slot] = ctx;
    }
    return contexts[slot];
}

// HMAC of msg under key into out (64 bytes); false on any failure.
bool hmac(int32_t algorithm, const unsigned char* key, size_t key_len, const unsigned char* msg, size_t msg_len,
          unsigned char* out, size_t* out_len) {
    EVP_MAC_CTX* ctx = hmac_context(algorithm);
    if (!ctx) return false;
    // EVP_MAC_init with the key re-keys the cached context on every call, so each code starts from
    // this secret alone.
    bool ok = EVP_MAC_init(ctx, key, key_len, nullptr) == 1 && EVP_MAC_update(ctx, msg, msg_len) == 1 &&
              EVP_MAC_final(ctx, out, out_len, EVP_MAX_MD_SIZE) == 1;
    return ok;
}

}  // namespace

bool orven_tobra_base32_decode(const char* text, unsigned char out[tobra::secret_size], size_t* out_len,
                               char* msg, size_t msg_cap) {
    if (!text || !*text) {
        fail(msg, msg_cap, kEmpty);
        return false;
    }
    uint32_t acc = 0;
    int bits = 0;
    size_t n = 0;
    // Each character adds 5 bits; a byte is written once 8 are held and the used bits are masked
    // off. For "MZ": 12 then 25 give acc 409 with 10 bits, so 409 >> 2 = 0x66 is written and 2
    // bits stay; leftover bits under 8 are dropped.
    bool ok = walk_base32(text, msg, msg_cap, [&](int v, unsigned char) {
        acc = (acc << 5) | static_cast<uint32_t>(v);
        bits += 5;
        if (bits >= 8) {
            // Stops with kTooLong before writing past the 256-byte output.
            if (n >= tobra::secret_size) return false;
            bits -= 8;
            out[n++] = static_cast<unsigned char>(acc >> bits);
            acc &= (1u << bits) - 1;
        }
        return true;
    });
    // The accumulator still holds secret bits, so it is cleared before either return.
    acc = 0;
    if (!ok) return false;
    if (n == 0) {
        fail(msg, msg_cap, kEmpty);
        return false;
    }
    if (out_len) *out_len = n;
    return true;
}

bool orven_tobra_base32_normalize(const char* text, char out[tobra::secret_size], char* msg) {
    size_t n = 0;
    const char* src = text ? text : "";
    bool ok = walk_base32(src, msg, tobra::msg_size, [&](int, unsigned char c) {
        // One byte stays for the terminator, so at most 255 characters are kept.
        if (n >= tobra::secret_size - 1) return false;
        out[n++] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        return true;
    });
    out[n] = '\0';
    if (!ok) {
        OPENSSL_cleanse(out, tobra::secret_size);
        return false;
    }
    unsigned char scratch[tobra::secret_size];
    size_t len = 0;
    // Decoding the normalised text checks that it yields at least one byte; the decoded bytes are
    // discarded.
    ok = orven_tobra_base32_decode(out, scratch, &len, msg, tobra::msg_size);
    OPENSSL_cleanse(scratch, sizeof scratch);
    // On failure the output is cleansed rather than left half-written.
    if (!ok) OPENSSL_cleanse(out, tobra::secret_size);
    return ok;
}

bool orven_tobra_hotp(const char* secret, int32_t algorithm, int32_t digits, uint64_t counter,
                      char code[tobra::code_size]) {
    if (digits < 6 || digits > 8) return false;
    unsigned char key[tobra::secret_size];
    size_t key_len = 0;
    if (!orven_tobra_base32_decode(secret, key, &key_len, nullptr, 0)) {
        OPENSSL_cleanse(key, sizeof key);
        return false;
    }
    unsigned char msg[8];
    // The counter goes in as 8 bytes, most significant first.
    for (int i = 7; i >= 0; --i) {
        msg[i] = static_cast<unsigned char>(counter & 0xFF);
        counter >>= 8;
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t mac_len = 0;
    bool ok = hmac(algorithm, key, key_len, msg, sizeof msg, mac, &mac_len);
    OPENSSL_cleanse(key, sizeof key);
    // 20 bytes is the SHA1 length, the shortest digest here; the truncation below reads as far as
    // mac[18].
    if (!ok || mac_len < 20) {
        OPENSSL_cleanse(mac, sizeof mac);
        return false;
    }
    // The low 4 bits of the last byte pick an offset 0..15, and 4 bytes from there form a 31-bit
    // value with the top bit masked. With 6 digits the code is that value mod 1000000,
    // zero-padded: 1284755224 gives "755224".
    unsigned offset = mac[mac_len - 1] & 0x0F;
    uint32_t value = (static_cast<uint32_t>(mac[offset] & 0x7F) << 24) | (static_cast<uint32_t>(mac[offset + 1]) << 16) |
                     (static_cast<uint32_t>(mac[offset + 2]) << 8) | static_cast<uint32_t>(mac[offset + 3]);
    OPENSSL_cleanse(mac, sizeof mac);
    static const uint32_t kPow10[] = {1000000u, 10000000u, 100000000u};
    // The check at the top keeps digits - 6 within 0..2, the three entries of kPow10.
    snprintf(code, tobra::code_size, "%0*u", static_cast<int>(digits), static_cast<unsigned>(value % kPow10[digits - 6]));
    value = 0;
    return true;
}

void tobra_format_code_display(const char* code, char out[tobra::code_display_size]) {
    size_t n = code ? strlen(code) : 0;
    // Codes of 6 to 8 digits are split in two groups, the longer one last for 7; any other length
    // is printed whole, up to 23 bytes.
    if (n == 0)
        snprintf(out, tobra::code_display_size, "--- ---");
    else if (n == 6)
        snprintf(out, tobra::code_display_size, "%.3s %.3s", code, code + 3);
    else if (n == 7)
        snprintf(out, tobra::code_display_size, "%.3s %.4s", code, code + 3);
    else if (n == 8)
        snprintf(out, tobra::code_display_size, "%.4s %.4s", code, code + 4);
    else
        snprintf(out, tobra::code_display_size, "%.23s", code);
}

uint64_t tobra::totp_counter(time_t now, int32_t period, int32_t* remaining) {
    // With now 59 and period 30 this gives counter 1 and remaining 1; at now 60, counter 2 and
    // remaining 30.
    uint64_t t = now < 0 ? 0 : static_cast<uint64_t>(now);
    uint64_t p = period < 1 ? 30 : static_cast<uint64_t>(period);
    if (remaining) *remaining = static_cast<int32_t>(p - t % p);
    return t / p;
}

void tobra::otp_release() {
    // Slots never filled hold null, which EVP_MAC_CTX_free accepts; setting them to null makes the
    // next code build a fresh context.
    for (EVP_MAC_CTX*& ctx : contexts) {
        EVP_MAC_CTX_free(ctx);
        ctx = nullptr;
    }
}
