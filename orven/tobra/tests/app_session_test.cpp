/*
 * Drives the authenticator state through its setup, unlock, lock, key-change and idle-timer entry
 * points over the AppState fixture's temp vault, and checks the status strings and fields each
 * call leaves behind. Setup cases swap the fixture's checker script to get each password verdict.
 * The throttle cases set failed_unlocks and lockout_until by hand, so most waits need not pass in
 * real time. Each test starts from a fresh state made in SetUp, so counts and lock-outs never
 * carry from one test to the next.
 */
#include <chrono>
#include <cstring>
#include <thread>

#include "orven/tobra/tests/app_fixture.h"

namespace {

// True when all n bytes at p are zero; used to prove that locking overwrites whole buffers, not
// just their first byte.
bool all_zero(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// The fixture's checker exits 1, so the new key counts as different from the login password and
// setup goes through.
TEST_F(AppState, SetupCreatesTheVaultAndClearsTheInputs) {
    create();
    EXPECT_EQ(st->view, tobra_view::VIEW_ACCOUNTS);
    EXPECT_STREQ(st->key_input, "");
    EXPECT_STREQ(st->vault.key, "master key");
    struct stat sb;
    ASSERT_EQ(stat(st->vault_path, &sb), 0);
    // A freshly created vault with no accounts is expected to be exactly 60 bytes on disk.
    EXPECT_EQ(sb.st_size, 60);
}

// Each case breaks one rule, and the status must name that rule while the vault stays locked.
TEST_F(AppState, SetupRulesInOrder) {
    struct {
        const char* key;
        const char* confirm;
        const char* msg;
    } cases[] = {
        {"abcd", "abce", "Master keys do not match"},
        {"abc", "abc", "Master key must be 4-128 characters"},
        {"abc\x7f", "abc\x7f", "Control characters are not allowed"},
        {"ab\tcd", "ab\tcd", "Control characters are not allowed"},
    };
    for (auto& c : cases) {
        type_key(c.key, c.confirm);
        tobra_submit_setup(st.get());
        EXPECT_STREQ(st->status, c.msg) << c.key;
        EXPECT_FALSE(st->vault.unlocked);
        // Unlike unlock, a refused setup keeps both typed fields, so the user can correct them.
        EXPECT_STREQ(st->key_input, c.key);  // inputs are kept on failure
    }
    // An empty path is only reached once the key itself passes every rule.
    st->vault_path[0] = '\0';
    type_key("good key");
    tobra_submit_setup(st.get());
    EXPECT_STREQ(st->status, "Invalid vault path");
}

TEST_F(AppState, MultiByteKeyOfFourCharactersIsAccepted) {
    // Each of these letters takes two bytes in UTF-8, so the key must pass the length rule and
    // must not have its high bytes taken for control characters.
    create("äöüß");
}

// The checker's exit status decides: 0 means the key equals the login password, 2 or death by a
// signal means the check failed.
TEST_F(AppState, CheckerVerdicts) {
    struct {
        const char* tail;
        const char* msg;
    } cases[] = {
        {"exit 0", "Master key cannot match your system login password"},
        {"exit 2", "Failed to verify against login password"},
        {"kill -9 $$", "Failed to verify against login password"},
    };
    for (auto& c : cases) {
        checker(c.tail);
        type_key("some key");
        tobra_submit_setup(st.get());
        EXPECT_STREQ(st->status, c.msg) << c.tail;
        EXPECT_FALSE(st->vault.unlocked);
    }
    // With the variable empty and PATH holding only the temp dir, no verifier can be found at all.
    setenv("ORVEN_TOBRA_VERIFY_PW_CMD", "", 1);
    setenv("PATH", dir.c_str(), 1);
    // No new key is typed here: the inputs kept from the last refused setup are submitted again.
    tobra_submit_setup(st.get());
    EXPECT_STREQ(st->status, "System password verifier (orven-checkpw) unavailable");
    // A configured path that does not exist is a failed check, not an unavailable verifier.
    setenv("ORVEN_TOBRA_VERIFY_PW_CMD", (dir + "/missing").c_str(), 1);
    tobra_submit_setup(st.get());
    EXPECT_STREQ(st->status, "Failed to verify against login password");
}

TEST_F(AppState, HungCheckerIsKilledAtTheBound) {
    // exec makes sleep replace the shell, so the process that has to be killed is the sleep
    // itself.
    checker("exec sleep 600");
    type_key("some key");
    auto t0 = std::chrono::steady_clock::now();
    tobra_submit_setup(st.get());
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_STREQ(st->status, "Failed to verify against login password");
    // The check must give up at a bound of at least 9 seconds, and well before the sleep would
    // end.
    EXPECT_GE(took, 9.0);
    EXPECT_LT(took, 60.0);
}

TEST_F(AppState, UnlockThrottleSequence) {
    create("right key");
    tobra_lock_now(st.get(), nullptr);
    ASSERT_EQ(st->view, tobra_view::VIEW_UNLOCK);
    // Every unlock attempt, right or wrong, must leave key_input empty.
    auto attempt = [&](const char* key) {
        orven_tobra_copy_str(st->key_input, sizeof st->key_input, key);
        tobra_submit_unlock(st.get());
        EXPECT_STREQ(st->key_input, "");
        return std::string(st->status);
    };
    EXPECT_EQ(attempt("nope"), "Incorrect master key");
    EXPECT_EQ(attempt("nope"), "Incorrect master key");
    // Locking keeps the count.
    tobra_lock_now(st.get(), nullptr);
    // Two failures so far; the next one is the first to bring a wait.
    EXPECT_EQ(st->failed_unlocks, 2);
    int64_t before = tobra::now();
    EXPECT_EQ(attempt("nope"), "Incorrect master key. Wait 1s");
    EXPECT_GE(st->lockout_until, before + 1);
    // lockout_until is in whole seconds, so it lies between one second after the attempt's start
    // and one second after its end.
    EXPECT_LE(st->lockout_until, tobra::now() + 1);
    // While it lasts even the right key is refused, and not counted.
    st->lockout_until = tobra::now() + 3;
    std::string refused = attempt("right key");
    EXPECT_EQ(refused.rfind("Too many attempts. Wait ", 0), 0u) << refused;
    EXPECT_FALSE(st->vault.unlocked);
    // Still 3: an attempt refused during a lock-out is not counted as a failure.
    EXPECT_EQ(st->failed_unlocks, 3);
    // The 4th, 5th and 6th failures wait 2s, 5s and 5s.
    const char* expected[] = {"Incorrect master key. Wait 2s", "Incorrect master key. Wait 5s", "Incorrect master key. Wait 5s"};
    for (const char* want : expected) {
        st->lockout_until = 0;  // as if the lock-out had passed
        EXPECT_EQ(attempt("nope"), want);
        EXPECT_GE(st->lockout_until, tobra::now());
    }
    st->lockout_until = 0;
    // A file that is no vault is refused without counting.
    std::string real = st->vault_path;
    // One byte shorter than the 60-byte file an empty vault makes, so it cannot be a vault.
    std::ofstream(dir + "/short.enc") << std::string(59, 'x');
    orven_tobra_copy_str(st->vault_path, sizeof st->vault_path, (dir + "/short.enc").c_str());
    EXPECT_EQ(attempt("nope"), "Corrupted vault file");
    // Still 6 after the corrupted file: only a wrong key counts as a failure.
    EXPECT_EQ(st->failed_unlocks, 6);
    orven_tobra_copy_str(st->vault_path, sizeof st->vault_path, real.c_str());
    // An empty key is refused with a prompt before the file is read.
    EXPECT_EQ(attempt(""), "Enter your master key");
    attempt("right key");
    EXPECT_TRUE(st->vault.unlocked);
    // A right key clears both the count and the lock-out.
    EXPECT_EQ(st->failed_unlocks, 0);
    EXPECT_EQ(st->lockout_until, 0);
    EXPECT_EQ(st->view, tobra_view::VIEW_ACCOUNTS);
}

TEST_F(AppState, RealLockOutLastsItsSeconds) {
    create("right key");
    tobra_lock_now(st.get(), nullptr);
    // As if two failures had already happened, so this one is the third and brings a 1s wait.
    st->failed_unlocks = 2;
    orven_tobra_copy_str(st->key_input, sizeof st->key_input, "nope");
    tobra_submit_unlock(st.get());
    EXPECT_STREQ(st->status, "Incorrect master key. Wait 1s");
    // 2.1s covers the 1s wait and the rounding to whole seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    orven_tobra_copy_str(st->key_input, sizeof st->key_input, "right key");
    tobra_submit_unlock(st.get());
    EXPECT_TRUE(st->vault.unlocked) << st->status;
}

TEST_F(AppState, LockWipesEverySecretAndFallsBackToSetupWithoutAFile) {
    create();
    add_account("GitHub", "JBSWY3DPEHPK3PXP");
    orven_tobra_copy_str(st->chkey_new, sizeof st->chkey_new, "typed new key");
    orven_tobra_copy_str(st->form_secret, sizeof st->form_secret, "JBSWY3DP");
    orven_tobra_copy_str(st->search, sizeof st->search, "git");
    tobra_lock_now(st.get(), "Vault locked");
    // Locking zeroes the whole vault, with its key and secrets, and every input that could hold a
    // key or a secret.
    EXPECT_TRUE(all_zero(&st->vault, sizeof st->vault));
    EXPECT_TRUE(all_zero(st->key_input, sizeof st->key_input));
    EXPECT_TRUE(all_zero(st->chkey_new, sizeof st->chkey_new));
    EXPECT_TRUE(all_zero(st->form_secret, sizeof st->form_secret));
    // The search text is only cleared, so only its first byte is checked.
    EXPECT_STREQ(st->search, "");
    EXPECT_EQ(st->selection, -1);
    EXPECT_EQ(st->view, tobra_view::VIEW_UNLOCK);
    // With the vault file gone, locking has nothing to unlock and falls back to the setup screen.
    unlink(st->vault_path);
    tobra_lock_now(st.get(), nullptr);
    EXPECT_EQ(st->view, tobra_view::VIEW_SETUP);
}

TEST_F(AppState, KeyChange) {
    create("old key");
    add_account("GitHub", "JBSWY3DPEHPK3PXP");
    // Fills the three change-key inputs, submits from the change-key screen and returns its
    // message.
    auto change = [&](const char* cur, const char* next, const char* confirm) {
        orven_tobra_copy_str(st->chkey_current, tobra::key_size, cur);
        orven_tobra_copy_str(st->chkey_new, tobra::key_size, next);
        orven_tobra_copy_str(st->chkey_confirm, tobra::key_size, confirm);
        st->view = tobra_view::VIEW_CHANGE_KEY;
        tobra_submit_chkey(st.get());
        return std::string(st->chkey_status);
    };
    EXPECT_EQ(change("old key", "new key 1", "new key 2"), "New master keys do not match");
    // A prefix of the key and a key of the same length that differs in its last character are both
    // refused.
    EXPECT_EQ(change("old ke", "new key", "new key"), "Current master key is incorrect");
    EXPECT_EQ(change("old kez", "new key", "new key"), "Current master key is incorrect");
    EXPECT_EQ(change("old key", "new", "new"), "Master key must be 4-128 characters");

    // A save that fails keeps the old key for the next save and unlock.
    std::string real = st->vault_path;
    break_saves();
    // The file under the old path is left alone while the blocked path fails.
    EXPECT_EQ(change("old key", "new key", "new key"), "Failed to write vault file");
    EXPECT_STREQ(st->vault.key, "old key");
    orven_tobra_copy_str(st->vault_path, sizeof st->vault_path, real.c_str());

    // An empty message means the change went through and the screen returned to the accounts.
    EXPECT_EQ(change("old key", "new key", "new key"), "");
    EXPECT_EQ(st->view, tobra_view::VIEW_ACCOUNTS);
    EXPECT_STREQ(st->vault.key, "new key");
    tobra_lock_now(st.get(), nullptr);
    orven_tobra_copy_str(st->key_input, sizeof st->key_input, "old key");
    tobra_submit_unlock(st.get());
    EXPECT_FALSE(st->vault.unlocked);
    orven_tobra_copy_str(st->key_input, sizeof st->key_input, "new key");
    tobra_submit_unlock(st.get());
    EXPECT_TRUE(st->vault.unlocked);
    // The account survives being written again under the new key.
    EXPECT_EQ(st->vault.count, 1);
}

TEST_F(AppState, IdleLockAfterInactivity) {
    create();
    // 178s idle keeps the vault open and 180s locks it; 179 is skipped so a second ticking between
    // setting and checking cannot flip the outcome.
    st->last_activity = tobra::now() - 178;
    on_timer(nullptr, st.get());
    EXPECT_TRUE(st->vault.unlocked);
    st->last_activity = tobra::now() - 180;
    on_timer(nullptr, st.get());
    EXPECT_FALSE(st->vault.unlocked);
    EXPECT_EQ(st->view, tobra_view::VIEW_UNLOCK);
}

}  // namespace
