// Encrypting, writing, reading and decrypting vault.enc.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/files.h"
#include "base/unique_fd.h"
#include "orven/tobra/core/message.h"
#include "orven/tobra/files/vault_file.h"

namespace {

// Header layout: magic at bytes 0 to 7, big-endian rounds at 8 to 11, salt at 12 to 27 and nonce
// at 28 to 39, for 40 bytes in all.
constexpr char kMagic[8] = {'T', 'O', 'B', 'R', 'A', 'V', '0', '1'};
constexpr size_t kSaltOffset = 12, kSaltSize = 16;
constexpr size_t kNonceOffset = 28, kNonceSize = 12;
constexpr size_t kKeySize = 32;

// The round count that vault_write stores in new headers; only set_save_rounds_for_testing changes
// it.
uint32_t g_save_rounds = tobra::save_rounds;

// Frees the cipher context on every return from encrypt and decrypt.
struct cipher_ctx_free {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using cipher_ctx = std::unique_ptr<EVP_CIPHER_CTX, cipher_ctx_free>;

// 32 key bytes; wiped when it goes out of scope.
struct derived_key {
    // Zero until derivation fills it; the destructor wipes it on every path out of the scope.
    unsigned char bytes[kKeySize] = {};
    ~derived_key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

bool derive_key(const char* master, const unsigned char* salt, uint32_t rounds, derived_key* out) {
    return tobra::derive_vault_key(master, salt, rounds, out->bytes);
}

// Reads a big-endian u32; the bytes 00 02 49 F0 give 150000.
uint32_t read_be32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The 40-byte header goes in as additional data with no output, so any change to the rounds, salt
// or nonce fails the tag check on load. The nonce is read from the header itself. out needs len +
// tag_size bytes: the ciphertext, then the tag.
bool encrypt(const derived_key& key, const unsigned char* header, const unsigned char* plain, size_t len,
             unsigned char* out) {
    cipher_ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    int n = 0, fin = 0;
    // In EVP, the GCM IV length must be set before the key and IV are supplied, so initialization
    // happens in two calls.
    return EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
           EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes, header + kNonceOffset) == 1 &&
           EVP_EncryptUpdate(ctx.get(), nullptr, &n, header, tobra::header_size) == 1 &&
           EVP_EncryptUpdate(ctx.get(), out, &n, plain, static_cast<int>(len)) == 1 &&
           EVP_EncryptFinal_ex(ctx.get(), out + n, &fin) == 1 &&
           static_cast<size_t>(n + fin) == len &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tobra::tag_size, out + len) == 1;
}

// The tag must be set before EVP_DecryptFinal_ex, which checks it; a tag mismatch makes the whole
// call return false.
bool decrypt(const derived_key& key, const unsigned char* file, size_t size, unsigned char* tag, unsigned char* out,
             size_t* out_len) {
    cipher_ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    // The caller keeps size at or above min_file (60), so this is at least 4; a 100-byte file has
    // 100 - 40 - 16 = 44 ciphertext bytes.
    size_t clen = size - tobra::header_size - tobra::tag_size;
    int n = 0, fin = 0;
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes, file + kNonceOffset) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &n, file, tobra::header_size) == 1 &&
              EVP_DecryptUpdate(ctx.get(), out, &n, file + tobra::header_size, static_cast<int>(clen)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tobra::tag_size, tag) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), out + n, &fin) == 1;
    if (ok) *out_len = static_cast<size_t>(n + fin);
    return ok;
}

// Writes data to a fresh 0600 file next to path, syncs it and renames it over
// path (creating missing directories with 0700).
bool write_atomic_0600(const char* path, const void* data, size_t len) {
    // An empty path is refused, and the path is cut to 4095 bytes before use.
    if (!path || !*path) return false;
    std::string target(path, strnlen(path, 4095));
    if (!base::mkdir_parents(target, 0700)) return false;
    // The file ends with mode exactly 0600, its data and directory are synced, and links at the
    // path are not followed.
    constexpr base::ReplaceOptions options{.mode = 0600, .exact_mode = true, .sync_data = true, .sync_dir = true, .follow_links = false};
    return static_cast<bool>(base::replace_file(target, std::string_view(static_cast<const char*>(data), len), options));
}

}  // namespace

bool tobra::derive_vault_key(const char* master, const unsigned char salt[16], uint32_t rounds, unsigned char out[32]) {
    // The master text is read up to its NUL and stretched into the 32-byte AES-256 key.
    return PKCS5_PBKDF2_HMAC(master, static_cast<int>(strlen(master)), salt, kSaltSize, static_cast<int>(rounds),
                             EVP_sha256(), kKeySize, out) == 1;
}

void tobra::set_save_rounds_for_testing(uint32_t rounds) {
    // Clamped to between min_rounds and max_rounds, so 1 becomes 10000.
    g_save_rounds = rounds < tobra::min_rounds ? tobra::min_rounds : (rounds > tobra::max_rounds ? tobra::max_rounds : rounds);
}

bool orven_tobra_vault_save(const tobra_vault* vault, const char* path, char* msg) {
    unsigned char digest[tobra::digest_size];
    // The digest is computed but dropped; callers that need it use vault_write.
    return tobra::vault_write(vault, path, msg, digest);
}

void tobra::file_digest(const unsigned char* data, size_t size, unsigned char out[tobra::digest_size]) {
    unsigned int n = 0;
    // If hashing fails, the output is zero-filled so it is never left uninitialized.
    if (EVP_Digest(data, size, out, &n, EVP_sha256(), nullptr) != 1) memset(out, 0, tobra::digest_size);
}

bool tobra::vault_write(const tobra_vault* vault, const char* path, char* msg, unsigned char digest[tobra::digest_size]) {
    // Refused before any work when the vault is locked or has no key or path.
    if (!vault->unlocked || !vault->key[0] || !path || !*path) {
        tobra::set_message(msg, tobra::msg_size, "Vault is locked");
        return false;
    }
    tobra::secure_buffer payload;
    size_t plen = 0;
    if (!tobra_serialize_payload(vault, &payload, &plen)) {
        tobra::set_message(msg, tobra::msg_size, "Failed to serialize vault");
        return false;
    }
    unsigned char header[tobra::header_size];
    memcpy(header, kMagic, sizeof kMagic);
    // Read once, so the header and the key derivation below use the same count.
    const uint32_t rounds = g_save_rounds;
    // Stored big-endian, in the order read_be32 expects.
    header[8] = static_cast<unsigned char>(rounds >> 24);
    header[9] = static_cast<unsigned char>(rounds >> 16);
    header[10] = static_cast<unsigned char>(rounds >> 8);
    header[11] = static_cast<unsigned char>(rounds);
    // A new random salt and nonce are drawn for every save, so each save derives a new key and
    // uses a new nonce.
    if (RAND_bytes(header + kSaltOffset, kSaltSize) != 1 || RAND_bytes(header + kNonceOffset, kNonceSize) != 1) {
        tobra::set_message(msg, tobra::msg_size, "Random generator failed");
        return false;
    }
    char master[tobra::key_size];
    // The master text is copied into a bounded local buffer and wiped right after derivation,
    // whether it succeeded or not.
    orven_tobra_copy_str(master, sizeof master, vault->key);
    derived_key key;
    bool derived = derive_key(master, header + kSaltOffset, rounds, &key);
    OPENSSL_cleanse(master, sizeof master);
    if (!derived) {
        tobra::set_message(msg, tobra::msg_size, "Key derivation failed");
        return false;
    }
    // Room for the header, a ciphertext as long as the payload, and the tag.
    tobra::secure_buffer out(plen + tobra::header_size + tobra::tag_size);
    if (!out.ok()) {
        tobra::set_message(msg, tobra::msg_size, "Out of memory");
        return false;
    }
    // The header is stored in clear; encrypt writes the ciphertext and tag after it.
    memcpy(out.data(), header, sizeof header);
    if (!encrypt(key, header, payload.data(), plen, out.data() + tobra::header_size)) {
        tobra::set_message(msg, tobra::msg_size, "Encryption failed");
        return false;
    }
    if (!write_atomic_0600(path, out.data(), out.size())) {
        tobra::set_message(msg, tobra::msg_size, "Failed to write vault file");
        return false;
    }
    // The hash covers exactly the bytes written, so it can later be compared with the file's
    // current contents to spot changes made elsewhere.
    tobra::file_digest(out.data(), out.size(), digest);
    return true;
}

tobra_load_result tobra::vault_open_bytes(const unsigned char* data, size_t size, const char* key_text,
                                         tobra_entry* entries, int32_t* count, char* msg) {
    *count = 0;
    // min_file is 40 header bytes plus 16 tag bytes plus 4, enough for the "TV1\n" payload magic.
    // These bounds are checked before any header byte is read.
    if (size < tobra::min_file || size > tobra::max_file) {
        tobra::set_message(msg, tobra::msg_size, "Corrupted vault file");
        return tobra_load_result::LOAD_FAILED;
    }
    if (memcmp(data, kMagic, sizeof kMagic) != 0) {
        tobra::set_message(msg, tobra::msg_size, "Invalid vault format");
        return tobra_load_result::LOAD_FAILED;
    }
    uint32_t rounds = read_be32(data + 8);
    // Out-of-range counts are refused before derivation, which caps the cost of a load at
    // max_rounds.
    if (rounds < tobra::min_rounds || rounds > tobra::max_rounds) {
        tobra::set_message(msg, tobra::msg_size, "Invalid vault key parameters");
        return tobra_load_result::LOAD_FAILED;
    }
    unsigned char tag[tobra::tag_size];
    // The tag is the last 16 bytes of the file, copied into a local buffer that is wiped after
    // decryption.
    memcpy(tag, data + size - tobra::tag_size, sizeof tag);
    derived_key key;
    // A null key is derived as the empty text.
    if (!derive_key(key_text ? key_text : "", data + kSaltOffset, rounds, &key)) {
        OPENSSL_cleanse(tag, sizeof tag);
        tobra::set_message(msg, tobra::msg_size, "Key derivation failed");
        return tobra_load_result::LOAD_FAILED;
    }
    // One byte more than the size - 56 ciphertext bytes; a 100-byte file gets 45.
    tobra::secure_buffer plain(size - 55);
    size_t plen = 0;
    // Any failure in this step, including a failed allocation, is reported as LOAD_WRONG_KEY.
    bool ok = plain.ok() && decrypt(key, data, size, tag, plain.data(), &plen);
    OPENSSL_cleanse(tag, sizeof tag);
    if (!ok) {
        tobra::set_message(msg, tobra::msg_size, "Incorrect master key");
        return tobra_load_result::LOAD_WRONG_KEY;
    }
    // The parser has already set msg; a payload that decrypts but doesn't parse is LOAD_FAILED.
    if (!tobra_parse_payload(plain.chars(), plen, entries, count, msg)) {
        *count = 0;
        return tobra_load_result::LOAD_FAILED;
    }
    return tobra_load_result::LOAD_OK;
}

bool tobra::vault_read_file(const char* path, tobra::secure_buffer* file, char* msg) {
    // Never a link to follow elsewhere; a FIFO or device at the path is
    // refused without blocking.
    base::UniqueFd fd = base::open_regular_for_reading(path ? path : "", /*follow_links=*/false);
    if (!fd) {
        // EISDIR or EINVAL from the open is reported as a corrupted file; other errors are
        // reported as a failure to open.
        bool not_regular = errno == EISDIR || errno == EINVAL;
        tobra::set_message(msg, tobra::msg_size, not_regular ? "Corrupted vault file" : "Failed to open vault file");
        return false;
    }
    struct stat st;
    // The size comes from fstat on the descriptor already open, so it describes the same file that
    // is read below.
    if (fstat(fd.get(), &st) != 0 || st.st_size < static_cast<off_t>(tobra::min_file) ||
        st.st_size > static_cast<off_t>(tobra::max_file)) {
        tobra::set_message(msg, tobra::msg_size, "Corrupted vault file");
        return false;
    }
    size_t size = static_cast<size_t>(st.st_size);
    *file = tobra::secure_buffer(size);
    if (!file->ok()) {
        tobra::set_message(msg, tobra::msg_size, "Out of memory");
        return false;
    }
    size_t got = 0;
    while (got < size) {
        ssize_t r = read(fd.get(), file->data() + got, size - got);
        // An interrupted read is retried. A result of 0 means the file ended before its fstat
        // size, which fails the read.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            tobra::set_message(msg, tobra::msg_size, "Invalid vault format");
            return false;
        }
        got += static_cast<size_t>(r);
    }
    return true;
}

tobra_load_result tobra::vault_load(const char* path, const char* key, tobra_vault* vault, char* msg) {
    tobra::secure_buffer file;
    if (!tobra::vault_read_file(path, &file, msg)) return tobra_load_result::LOAD_FAILED;
    // The scratch slots live on the heap and are wiped when the holder is destroyed. Parsing into
    // them leaves the vault untouched if the load fails.
    struct entries_holder {
        tobra_entry slots[tobra::max_entries];
        ~entries_holder() { OPENSSL_cleanse(slots, sizeof slots); }
    };
    auto parsed = std::make_unique<entries_holder>();
    int32_t count = 0;
    tobra_load_result r = tobra::vault_open_bytes(file.data(), file.size(), key, parsed->slots, &count, msg);
    if (r != tobra_load_result::LOAD_OK) return r;
    // The old entries are wiped before they are overwritten.
    OPENSSL_cleanse(vault->entries, sizeof vault->entries);
    memcpy(vault->entries, parsed->slots, sizeof parsed->slots);
    vault->count = count;
    // Records the hash of the file as read, so a later save can tell whether the file has changed
    // since.
    tobra::file_digest(file.data(), file.size(), vault->file_digest);
    vault->file_digest_set = true;
    return tobra_load_result::LOAD_OK;
}
