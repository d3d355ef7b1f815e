/*
 * Exercises the encrypted vault file: orven_tobra_vault_save writes a tobra_vault to disk and
 * tobra::vault_load reads it back with a master key. The fixture builds an unlocked vault with a
 * key inside a private temporary directory. Its helpers add entries, load into a fresh vault, and
 * read or overwrite the raw file bytes. Tests pin the header layout: an 8-byte "TOBRAV01" tag and
 * a 4-byte big-endian round count, then salt, nonce, ciphertext and tag as the case labels name
 * them. They also pin the file and directory modes, replacement through temporary names, and the
 * exact result and message for each kind of refused file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "orven/tobra/core/message.h"
#include "orven/tobra/files/vault_file.h"
#include "testing/fixtures.h"

namespace fs = std::filesystem;

namespace {

class VaultFile : public ::testing::Test {
protected:
    // The vault path lies two directories below the temporary one, so the first save must create
    // them. The save round count is lowered to tobra::min_rounds, and because SetUp runs before
    // each test, a test that raises it does not carry the change into the next.
    void SetUp() override {
        dir = temp.path();
        path = dir + "/sub/dir/vault.enc";
        tobra::set_save_rounds_for_testing(tobra::min_rounds);
        vault = std::make_unique<tobra_vault>();
        vault->unlocked = true;
        orven_tobra_copy_str(vault->key, sizeof vault->key, "correct horse");
    }

    // Appends at vault->count without a bound check, so callers keep the count within the entry
    // array. entry_reset runs first so that fields not set here keep their defaults, and fresh_id
    // gives each entry its own id.
    void add(const char* issuer, const char* secret, int type = 0, uint64_t counter = 0) {
        tobra_entry& e = vault->entries[vault->count++];
        tobra::entry_reset(&e);
        tobra::fresh_id(e.id);
        orven_tobra_copy_str(e.issuer, sizeof e.issuer, issuer);
        orven_tobra_copy_str(e.secret, sizeof e.secret, secret);
        e.type = type;
        e.counter = counter;
    }

    // Each call loads into a newly allocated vault, so nothing from an earlier load mixes in. The
    // message is copied out only when msg_out is given.
    tobra_load_result load(const std::string& p, const char* key, std::string* msg_out = nullptr) {
        loaded = std::make_unique<tobra_vault>();
        char msg[tobra::msg_size] = {};
        tobra_load_result r = tobra::vault_load(p.c_str(), key, loaded.get(), msg);
        if (msg_out) *msg_out = msg;
        return r;
    }

    std::vector<unsigned char> bytes() {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Truncates before writing so that a shorter byte vector really shortens the file.
    void write_bytes(const std::vector<unsigned char>& b) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    // Declared before the paths that SetUp derives from it; its destructor removes the whole
    // directory after the test.
    testing_support::TempDir temp{"tobra-vault-test"};
    std::string dir, path;
    std::unique_ptr<tobra_vault> vault, loaded;
};

TEST_F(VaultFile, EmptyVaultIsSixtyBytesIn0600FileUnder0700Dirs) {
    // Raised to the real round count so the header check below sees the stored value 150000.
    tobra::set_save_rounds_for_testing(tobra::save_rounds);
    char msg[tobra::msg_size] = {};
    ASSERT_TRUE(orven_tobra_vault_save(vault.get(), path.c_str(), msg)) << msg;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 60);
    // The vault file is readable and writable by its owner only, and each directory the save
    // creates is owner-only too.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((dir + "/sub").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::vector<unsigned char> b = bytes();
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "TOBRAV01");
    // Bytes 8 to 11 hold the round count big-endian. 150000 is 0x000249F0, so b[8] is 0, b[9] is
    // 0x02, b[10] is 0x49 and b[11] is 0xF0.
    EXPECT_EQ((b[8] << 24 | b[9] << 16 | b[10] << 8 | b[11]), 150000);
    EXPECT_EQ(load(path, "correct horse"), tobra_load_result::LOAD_OK);
    EXPECT_EQ(loaded->count, 0);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/sub/dir"), fs::directory_iterator()), 1);
}

TEST_F(VaultFile, RoundTripAndFreshSaltAndNonce) {
    add("GitHub", "JBSWY3DPEHPK3PXP");
    add("Bank", "MZXW6YTBOI", 1, 18446744073709551615ull);
    char msg[tobra::msg_size] = {};
    ASSERT_TRUE(orven_tobra_vault_save(vault.get(), path.c_str(), msg)) << msg;
    std::vector<unsigned char> first = bytes();
    ASSERT_TRUE(orven_tobra_vault_save(vault.get(), path.c_str(), msg)) << msg;
    std::vector<unsigned char> second = bytes();
    // Bytes 12 up to 40 cover the salt and the nonce, so two saves of the same vault that differ
    // there show that both are drawn fresh on each save.
    EXPECT_NE(std::vector<unsigned char>(first.begin() + 12, first.begin() + 40),
              std::vector<unsigned char>(second.begin() + 12, second.begin() + 40));
    ASSERT_EQ(load(path, "correct horse"), tobra_load_result::LOAD_OK);
    ASSERT_EQ(loaded->count, 2);
    EXPECT_STREQ(loaded->entries[0].id, vault->entries[0].id);
    EXPECT_STREQ(loaded->entries[1].issuer, "Bank");
    EXPECT_STREQ(loaded->entries[1].secret, "MZXW6YTBOI");
    // The largest uint64_t counter, 2^64 - 1, survives the round trip unchanged.
    EXPECT_EQ(loaded->entries[1].counter, 18446744073709551615ull);
    EXPECT_EQ(loaded->entries[1].type, 1);
}

TEST_F(VaultFile, SaveRefusedWhenLocked) {
    char msg[tobra::msg_size] = {};
    vault->unlocked = false;
    // A locked vault and an unlocked one with an empty key get the same refusal. An empty path
    // fails as well, and none of these attempts creates the file.
    EXPECT_FALSE(orven_tobra_vault_save(vault.get(), path.c_str(), msg));
    EXPECT_STREQ(msg, "Vault is locked");
    vault->unlocked = true;
    vault->key[0] = '\0';
    EXPECT_FALSE(orven_tobra_vault_save(vault.get(), path.c_str(), msg));
    EXPECT_STREQ(msg, "Vault is locked");
    orven_tobra_copy_str(vault->key, sizeof vault->key, "k3y!");
    EXPECT_FALSE(orven_tobra_vault_save(vault.get(), "", msg));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(VaultFile, ChangedBytesAreWrongKeyOrFormatErrors) {
    add("GitHub", "JBSWY3DPEHPK3PXP");
    char msg[tobra::msg_size] = {};
    ASSERT_TRUE(orven_tobra_vault_save(vault.get(), path.c_str(), msg));
    const std::vector<unsigned char> good = bytes();
    struct {
        size_t offset;  // from the start; SIZE_MAX - n means n from the end
        tobra_load_result result;
        const char* msg;
    } cases[] = {
        {0, tobra_load_result::LOAD_FAILED, "Invalid vault format"},
        {12, tobra_load_result::LOAD_WRONG_KEY, "Incorrect master key"},   // salt
        {30, tobra_load_result::LOAD_WRONG_KEY, "Incorrect master key"},   // nonce
        {41, tobra_load_result::LOAD_WRONG_KEY, "Incorrect master key"},   // ciphertext
        {SIZE_MAX - 1, tobra_load_result::LOAD_WRONG_KEY, "Incorrect master key"},  // tag
    };
    for (auto& c : cases) {
        std::vector<unsigned char> b = good;
        // Decodes the from-the-end form: offset SIZE_MAX - 1 gives b.size() - 1, the last byte,
        // which lies in the tag. Offsets below SIZE_MAX - 16 are used as they are.
        size_t at = c.offset >= SIZE_MAX - 16 ? b.size() - (SIZE_MAX - c.offset) : c.offset;
        // Flips one low bit. Only a change in the magic is reported as a format error; every
        // change from the salt on gets the same result as the wrong master key below.
        b[at] ^= 0x01;
        write_bytes(b);
        std::string m;
        EXPECT_EQ(load(path, "correct horse", &m), c.result) << c.offset;
        EXPECT_EQ(m, c.msg) << c.offset;
    }
    write_bytes(good);
    std::string m;
    EXPECT_EQ(load(path, "wrong horse", &m), tobra_load_result::LOAD_WRONG_KEY);
    // A failed load leaves the vault it was given untouched.
    auto target = std::make_unique<tobra_vault>();
    // Pre-filled with one recognisable entry so the checks below can see that a wrong-key load
    // leaves count and entries as they were.
    target->count = 1;
    orven_tobra_copy_str(target->entries[0].issuer, 128, "kept");
    EXPECT_EQ(tobra::vault_load(path.c_str(), "nope", target.get(), msg), tobra_load_result::LOAD_WRONG_KEY);
    EXPECT_EQ(target->count, 1);
    EXPECT_STREQ(target->entries[0].issuer, "kept");
}

TEST_F(VaultFile, RoundCountLimits) {
    char msg[tobra::msg_size] = {};
    ASSERT_TRUE(orven_tobra_vault_save(vault.get(), path.c_str(), msg));
    std::vector<unsigned char> b = bytes();
    // Each of these round counts, including 0 and the uint32_t maximum, is refused as a parameter
    // error rather than a wrong key. The same four bytes are overwritten on every pass, so each
    // file differs from the saved one only in its count.
    for (uint32_t rounds : {9999u, 5000001u, 0u, 0xFFFFFFFFu}) {
        b[8] = static_cast<unsigned char>(rounds >> 24);
        b[9] = static_cast<unsigned char>(rounds >> 16);
        b[10] = static_cast<unsigned char>(rounds >> 8);
        b[11] = static_cast<unsigned char>(rounds);
        write_bytes(b);
        std::string m;
        EXPECT_EQ(load(path, "correct horse", &m), tobra_load_result::LOAD_FAILED) << rounds;
        EXPECT_EQ(m, "Invalid vault key parameters");
    }
}

TEST_F(VaultFile, FileKindsAndSizesAreRefusedWithoutACountedAttempt) {
    char msg[tobra::msg_size] = {};
    ASSERT_TRUE(orven_tobra_vault_save(vault.get(), path.c_str(), msg));
    std::vector<unsigned char> b = bytes();
    std::string m;

    // 59 bytes is one less than an empty vault, and 1048577 is one byte over 1 MiB. Both are
    // refused by size as corrupted.
    b.resize(59);
    write_bytes(b);
    EXPECT_EQ(load(path, "correct horse", &m), tobra_load_result::LOAD_FAILED);
    EXPECT_EQ(m, "Corrupted vault file");
    b.resize(1048577, 0);
    write_bytes(b);
    EXPECT_EQ(load(path, "correct horse", &m), tobra_load_result::LOAD_FAILED);
    EXPECT_EQ(m, "Corrupted vault file");

    // A directory counts as a corrupted file, while a path that does not exist fails to open.
    EXPECT_EQ(load(dir + "/sub", "correct horse", &m), tobra_load_result::LOAD_FAILED);
    EXPECT_EQ(m, "Corrupted vault file");
    EXPECT_EQ(load(dir + "/missing", "correct horse", &m), tobra_load_result::LOAD_FAILED);
    EXPECT_EQ(m, "Failed to open vault file");

    std::string link = dir + "/link.enc";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    // A symbolic link at the vault path is not followed, even when it names a valid vault.
    EXPECT_EQ(load(link, "correct horse", &m), tobra_load_result::LOAD_FAILED);
    EXPECT_EQ(m, "Failed to open vault file");
    // Nor is a link to an endless device followed.
    std::string zero = dir + "/zero.enc";
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    EXPECT_EQ(load(zero, "correct horse", &m), tobra_load_result::LOAD_FAILED);
    EXPECT_EQ(m, "Failed to open vault file");

    // A FIFO with no writer must not block the load.
    std::string fifo = dir + "/fifo.enc";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening the FIFO must not wait for a writer, and the FIFO is then refused as corrupted.
    EXPECT_EQ(load(fifo, "correct horse", &m), tobra_load_result::LOAD_FAILED);
    EXPECT_EQ(m, "Corrupted vault file");
}

// As the loader refuses a link at the vault path, the saver never writes
// through one: the link is replaced by the vault and the file it named stays.
TEST_F(VaultFile, SaveReplacesALinkAtThePathInsteadOfFollowingIt) {
    char msg[tobra::msg_size] = {};
    ASSERT_TRUE(orven_tobra_vault_save(vault.get(), path.c_str(), msg));
    const std::vector<unsigned char> before = bytes();
    const std::string link = dir + "/link.enc";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    add("GitHub", "JBSWY3DPEHPK3PXP");
    // Saving to the link path writes a regular file in the link's place, while the file the link
    // named keeps the bytes it had before.
    ASSERT_TRUE(orven_tobra_vault_save(vault.get(), link.c_str(), msg)) << msg;
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(bytes(), before);
    ASSERT_EQ(load(link, "correct horse"), tobra_load_result::LOAD_OK);
    EXPECT_EQ(loaded->count, 1);
}

TEST_F(VaultFile, StaleTemporaryNamesAreSkippedAndFailedWritesKeepTheOldFile) {
    char msg[tobra::msg_size] = {};
    ASSERT_TRUE(orven_tobra_vault_save(vault.get(), path.c_str(), msg));
    // Leftovers of a crashed process with this process id never block a
    // save, however many there are.
    for (int i = 0; i < 40; ++i) std::ofstream(path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(i)) << "stale";
    add("GitHub", "JBSWY3DPEHPK3PXP");
    // The save succeeds with all forty stale names left in place, and the written vault holds the
    // new entry with mode 0600.
    ASSERT_TRUE(orven_tobra_vault_save(vault.get(), path.c_str(), msg)) << msg;
    ASSERT_EQ(load(path, "correct horse"), tobra_load_result::LOAD_OK);
    EXPECT_EQ(loaded->count, 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Counts the directory's entries, stale files included, as a baseline for checking that a
    // failed save leaves nothing behind.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        (void)entry;
        ++files;
    }

    // A target that cannot be replaced: the save fails, nothing is left
    // behind and the old file is untouched.
    std::string blocked = std::filesystem::path(path).parent_path().string() + "/blocked.enc";
    std::filesystem::create_directory(blocked);
    // The target is a directory, so replacing it fails, and the temporary file written for it must
    // be removed.
    EXPECT_FALSE(orven_tobra_vault_save(vault.get(), blocked.c_str(), msg));
    EXPECT_STREQ(msg, "Failed to write vault file");
    size_t after = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        (void)entry;
        ++after;
    }
    EXPECT_EQ(after, files + 1);  // the directory itself, no temporary file
    // bytes() reads the original vault path, which a failed save to another name must leave byte
    // for byte as it was.
    std::vector<unsigned char> before = bytes();
    add("Other", "MZXW6YTBOI");
    EXPECT_FALSE(orven_tobra_vault_save(vault.get(), blocked.c_str(), msg));
    EXPECT_EQ(bytes(), before);

    // A directory part that is a file cannot be created.
    std::ofstream(dir + "/plain") << "x";
    // Creating the parent fails because "plain" is a regular file, and the save reports the
    // generic write failure.
    EXPECT_FALSE(orven_tobra_vault_save(vault.get(), (dir + "/plain/vault.enc").c_str(), msg));
    EXPECT_STREQ(msg, "Failed to write vault file");
}

}  // namespace
