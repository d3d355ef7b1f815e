// One-time codes (HOTP/TOTP) and the Base32 text that every account secret
// is kept in.
#ifndef ORVEN_TOBRA_CORE_OTP_H
#define ORVEN_TOBRA_CORE_OTP_H
#include <cstddef>
#include <cstdint>
#include <ctime>
enum tobra_algorithm : int32_t { TOBRA_SHA1 = 0, TOBRA_SHA256 = 1, TOBRA_SHA512 = 2 };
enum tobra_otp_type : int32_t { TOBRA_TOTP = 0, TOBRA_HOTP = 1 };
namespace tobra {

constexpr size_t secret_size = 256;  // Base32 text and decoded bytes
constexpr size_t code_size = 16;
constexpr size_t code_display_size = 24;

}  // namespace tobra

// RFC 4226 code of the Base32 secret at the counter; false (nothing written)
// for digits outside 6..8 or a secret that does not decode. Gives no message.
bool orven_tobra_hotp(const char* secret, int32_t algorithm, int32_t digits, uint64_t counter,
                      char code[tobra::code_size]);
namespace tobra {

// Frees the HMAC state kept between codes (it is derived from the last
// secret used). Called whenever the secrets are wiped.
void otp_release();

}  // namespace tobra

// Lenient Base32 decode (any case, blanks and '-' skipped, '=' padding only
// at the end) into a 256-byte buffer. msg may be null or msg_cap 0.
bool orven_tobra_base32_decode(const char* text, unsigned char out[tobra::secret_size], size_t* out_len,
                               char* msg, size_t msg_cap);
// The canonical form the vault stores: upper case, no separators, no padding.
bool orven_tobra_base32_normalize(const char* text, char out[tobra::secret_size], char* msg);
// "123 456" style grouping; "--- ---" for a null or empty code.
void tobra_format_code_display(const char* code, char out[tobra::code_display_size]);
namespace tobra {

// TOTP step of the wall-clock time `now` (negative counts as 0) for the
// period (below 1 counts as 30); remaining receives the seconds left in the
// step (period down to 1) when not null.
uint64_t totp_counter(time_t now, int32_t period, int32_t* remaining);

}  // namespace tobra

#endif
