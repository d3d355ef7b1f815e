// Two windows on one vault file, as when the program is started twice: no
// save may drop what the other window saved, nor undo its key change.
#include <fcntl.h>
#include <sys/file.h>

#include <chrono>
#include <future>
#include <set>
#include <string>

#include "base/unique_fd.h"
#include "orven/tobra/core/otp.h"
#include "orven/tobra/files/vault_file.h"
#include "orven/tobra/tests/app_fixture.h"

namespace {

// Two accounts whose labels, "First: alice" and "Second: bob", are the issuer and account joined
// by a colon and a space.
constexpr const char* kFirstUri = "otpauth://totp/First:alice?secret=JBFHX9CSUMMI2IFV";
constexpr const char* kSecondUri = "otpauth://totp/Second:bob?secret=GEZDGNBVGY3TQOJQ";
// The status a window gets when the file on disk no longer opens with the key it holds.
constexpr const char* kChanged = "Vault was changed elsewhere; lock and unlock it again";
// RFC 4226's secret, and its codes for the counters 0 to 9.
constexpr const char* kRfcHotpUri = "otpauth://hotp/Bank:me?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
// Index n is the code expected once the account's counter is n.
constexpr const char* kRfcCodes[] = {"755224", "287082", "359152", "969429", "338314",
                                     "254676", "287922", "162583", "399871", "520489"};

// Window a is the fixture's state; b is a second state on the same vault path, unlocked only when
// a test calls unlock.
class TwoWindows : public AppState {
protected:
    void SetUp() override {
        AppState::SetUp();
        a = st.get();
        b_owner.reset(new tobra_state());
        b = b_owner.get();
        // The same "nothing chosen" value of -1 that the fixture gives a.
        b->selection = b->form_index = b->delete_index = -1;
        orven_tobra_copy_str(b->vault_path, sizeof b->vault_path, a->vault_path);
    }

    // Types key into w's unlock screen and stops the test if the vault did not open.
    static void unlock(tobra_state* w, const char* key) {
        orven_tobra_copy_str(w->key_input, sizeof w->key_input, key);
        tobra_submit_unlock(w);
        ASSERT_TRUE(w->vault.unlocked) << w->status;
    }

    // Fills the form from a URI and saves it; the form's message, if any.
    static std::string add_uri(tobra_state* w, const char* uri) {
        tobra_open_form(w, -1);
        orven_tobra_copy_str(w->form_uri, sizeof w->form_uri, uri);
        tobra_submit_form(w);
        return w->form_status;
    }

    // A set, so comparisons ignore the order of slots, which merges can change.
    static std::set<std::string> labels(const tobra_vault& v) {
        std::set<std::string> out;
        for (int32_t i = 0; i < v.count; ++i) out.insert(v.entries[i].label);
        return out;
    }

    // What a fresh unlock with key finds on disk (empty when it does not open).
    std::set<std::string> on_disk(const char* key) {
        auto v = std::make_unique<tobra_vault>();
        char msg[tobra::msg_size] = {};
        if (tobra::vault_load(a->vault_path, key, v.get(), msg) != tobra_load_result::LOAD_OK) return {"<" + std::string(msg) + ">"};
        return labels(*v);
    }

    // Opens the change-key screen's inputs and submits them.
    static std::string change_key(tobra_state* w, const char* from, const char* to) {
        orven_tobra_copy_str(w->chkey_current, sizeof w->chkey_current, from);
        orven_tobra_copy_str(w->chkey_new, sizeof w->chkey_new, to);
        orven_tobra_copy_str(w->chkey_confirm, sizeof w->chkey_confirm, to);
        tobra_submit_chkey(w);
        return w->chkey_status;
    }

    // The counter of the first account as a fresh unlock finds it.
    uint64_t disk_counter() {
        auto v = std::make_unique<tobra_vault>();
        char msg[tobra::msg_size] = {};
        EXPECT_EQ(tobra::vault_load(a->vault_path, "key one", v.get(), msg), tobra_load_result::LOAD_OK) << msg;
        return v->entries[0].counter;
    }

    // Both windows on the RFC's HOTP account, which b has stepped to 3
    // while a still holds 0.
    void hotp_stepped_in_b() {
        // b unlocks after a's add, so both hold the account; b's three steps are each saved, while
        // a's copy in memory is not refreshed.
        create("key one");
        ASSERT_EQ(add_uri(a, kRfcHotpUri), "");
        unlock(b, "key one");
        a->selection = b->selection = 0;
        for (int i = 0; i < 3; ++i) tobra_next_hotp_counter(b);
        ASSERT_EQ(disk_counter(), 3u);
        ASSERT_EQ(a->vault.entries[0].counter, 0u);
    }

    std::unique_ptr<tobra_state> b_owner;
    tobra_state* a = nullptr;
    tobra_state* b = nullptr;
};

TEST_F(TwoWindows, AddsFromBothWindowsKeepEveryAccount) {
    create("key one");
    unlock(b, "key one");
    // a saves first, so b's later save has to take in a's account rather than write over it.
    ASSERT_EQ(add_uri(a, kFirstUri), "");
    ASSERT_EQ(add_uri(b, kSecondUri), "");
    const std::set<std::string> both{"First: alice", "Second: bob"};
    EXPECT_EQ(on_disk("key one"), both);
    EXPECT_EQ(labels(b->vault), both) << "the window that saved last shows the merged list";
    EXPECT_EQ(b->view, tobra_view::VIEW_ACCOUNTS);
    EXPECT_STREQ(b->vault.entries[b->selection].label, "Second: bob") << "the new account is selected";
    EXPECT_EQ(b->filter_count, 2);

    // Edits and deletions travel by account id, whatever the slots.
    ASSERT_EQ(labels(a->vault), std::set<std::string>{"First: alice"});
    // Slot 0 in b's merged list is alice.
    b->delete_index = 0;  // alice, deleted in b
    tobra_confirm_delete(b);
    // a still has alice at slot 0; its rename is saved after b's delete and brings the account
    // back under the new name.
    tobra_open_form(a, 0);  // alice, renamed in a: the rename is what a saved last
    orven_tobra_copy_str(a->form_issuer, sizeof a->form_issuer, "Renamed");
    tobra_submit_form(a);
    EXPECT_EQ(on_disk("key one"), (std::set<std::string>{"Renamed: alice", "Second: bob"}));
    // Slot 0 is bob here because b's list dropped alice on its own delete and was not reloaded
    // after a's save.
    b->delete_index = 0;  // bob, b's only account now, deleted after a's save
    tobra_confirm_delete(b);
    EXPECT_EQ(on_disk("key one"), (std::set<std::string>{"Renamed: alice"}));
    // After its save b shows exactly what is on disk.
    EXPECT_EQ(labels(b->vault), on_disk("key one"));
}

TEST_F(TwoWindows, KeyChangedElsewhereIsNeverUndone) {
    create("key one");
    add_uri(a, kFirstUri);
    unlock(b, "key one");
    // From here the file opens only with "key two", while b still holds "key one".
    ASSERT_EQ(change_key(a, "key one", "key two"), "");

    // b still holds K1: its save is refused and nothing is written.
    const auto before = std::filesystem::last_write_time(a->vault_path);
    EXPECT_EQ(add_uri(b, kSecondUri), kChanged);
    EXPECT_EQ(b->view, tobra_view::VIEW_FORM) << "the form stays open with what was typed";
    EXPECT_STREQ(b->form_uri, kSecondUri);
    EXPECT_EQ(b->vault.count, 1);
    b->selection = 0;
    b->delete_index = 0;
    // The delete is taken out in memory and put back once its save is refused.
    tobra_confirm_delete(b);
    EXPECT_EQ(b->vault.count, 1) << "a refused delete is rolled back";
    EXPECT_EQ(change_key(b, "key one", "key three"), kChanged);
    // b keeps its old key, since its refused change wrote nothing.
    EXPECT_STREQ(b->vault.key, "key one");
    EXPECT_EQ(std::filesystem::last_write_time(a->vault_path), before);
    EXPECT_EQ(on_disk("key two"), std::set<std::string>{"First: alice"});
    EXPECT_EQ(on_disk("key one"), std::set<std::string>{"<Incorrect master key>"});

    // Unlocked again, b saves as usual.
    tobra_lock_now(b, nullptr);
    unlock(b, "key two");
    ASSERT_EQ(add_uri(b, kSecondUri), "");
    EXPECT_EQ(on_disk("key two"), (std::set<std::string>{"First: alice", "Second: bob"}));
}

// b never loaded alice, yet its key change writes her under the new key and shows her.
TEST_F(TwoWindows, KeyChangeCarriesTheOtherWindowsAccounts) {
    create("key one");
    unlock(b, "key one");
    add_uri(a, kFirstUri);
    ASSERT_EQ(change_key(b, "key one", "key two"), "");
    EXPECT_EQ(on_disk("key two"), std::set<std::string>{"First: alice"});
    EXPECT_EQ(labels(b->vault), std::set<std::string>{"First: alice"});
}

TEST_F(TwoWindows, CounterStepsFromBothWindowsAllCount) {
    create("key one");
    // The account starts at counter 5; each step below raises the counter on disk by one,
    // whichever window makes it.
    add_uri(a, "otpauth://hotp/Bank:me?secret=JBFHX9CSUMMI2IFV&counter=5");
    unlock(b, "key one");
    a->selection = b->selection = 0;
    tobra_next_hotp_counter(a);
    // a's step wrote 6; b steps from that 6 to 7, not from its own 5 to 6.
    tobra_next_hotp_counter(b);
    EXPECT_EQ(b->vault.entries[0].counter, 7u);
    // a still held 6 and steps from the disk's 7 to 8.
    tobra_next_hotp_counter(a);
    EXPECT_EQ(a->vault.entries[0].counter, 8u);
    auto v = std::make_unique<tobra_vault>();
    char msg[tobra::msg_size] = {};
    ASSERT_EQ(tobra::vault_load(a->vault_path, "key one", v.get(), msg), tobra_load_result::LOAD_OK);
    EXPECT_EQ(v->entries[0].counter, 8u);
}

TEST_F(TwoWindows, AnEditKeepsACounterSteppedElsewhereAndSavesATypedOne) {
    hotp_stepped_in_b();
    tobra_open_form(a, 0);
    // The form still shows the 0 that a held; an unchanged counter leaves the disk's 3 in place.
    tobra_submit_form(a);  // saved as it was opened
    ASSERT_EQ(a->view, tobra_view::VIEW_ACCOUNTS) << a->form_status;
    EXPECT_EQ(disk_counter(), 3u);
    EXPECT_EQ(a->vault.entries[0].counter, 3u) << "the window shows the counter on disk";

    // A counter typed in the form is the user's: saved as typed, even below
    // the one another window has reached.
    tobra_next_hotp_counter(b);
    tobra_open_form(a, 0);
    orven_tobra_copy_str(a->form_counter, sizeof a->form_counter, "1");
    tobra_submit_form(a);
    EXPECT_EQ(disk_counter(), 1u);
}

TEST_F(TwoWindows, CopiesHandOutTheCodesOfConsecutiveDiskCounters) {
    hotp_stepped_in_b();
    fake_writer("xclip", 0);
    tobra_copy_selected(a);
    // a held 0, but the code handed out is the one for the disk counter 3, and the disk moves on
    // to 4.
    EXPECT_EQ(read(dir + "/clip.xclip"), kRfcCodes[3]) << "not the code of a's stale counter";
    EXPECT_EQ(a->vault.entries[0].counter, 4u) << "the card follows the merged counter";
    tobra_copy_selected(b);
    EXPECT_EQ(read(dir + "/clip.xclip"), kRfcCodes[4]);
    EXPECT_EQ(disk_counter(), 5u);
    char code[tobra::code_size];
    // Computes the code for the counter b's card now holds, 5.
    ASSERT_TRUE(tobra::entry_code(&b->vault.entries[0], code, nullptr));
    EXPECT_STREQ(code, kRfcCodes[5]) << "the card's next code";
}

TEST_F(TwoWindows, ASaveKeptWaitingSaysTheVaultIsBusy) {
    constexpr const char* kBusy = "Vault is busy in another window; try again";
    create("key one");
    ASSERT_EQ(add_uri(a, kRfcHotpUri), "");
    a->selection = 0;
    fake_writer("xclip", 0);
    // Shortens the wait for the file lock and puts back the old value on every way out of the
    // test, early assertions included.
    struct ShortWait {
        int previous = tobra::set_lock_wait_for_testing(50);
        ~ShortWait() { tobra::set_lock_wait_for_testing(previous); }
    } short_wait;
    // The lock file already exists from create; flock locks belong to each open file, so this
    // second open blocks a's saves within the same process.
    base::UniqueFd held(open((std::string(a->vault_path) + ".lock").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(held);
    ASSERT_EQ(flock(held.get(), LOCK_EX), 0);

    EXPECT_EQ(add_uri(a, kFirstUri), kBusy);
    EXPECT_EQ(a->view, tobra_view::VIEW_FORM) << "the form stays open with what was typed";
    EXPECT_STREQ(a->form_uri, kFirstUri);
    // The refused add leaves the vault's single account.
    EXPECT_EQ(a->vault.count, 1);
    a->view = tobra_view::VIEW_ACCOUNTS;
    tobra_next_hotp_counter(a);
    // The step's save could not get the lock, so the counter goes back to 0.
    EXPECT_EQ(a->vault.entries[0].counter, 0u) << "the step rolls back";
    tobra_copy_selected(a);
    // The code still comes from counter 0 and the card moves to 1 in memory, but the disk is not
    // written.
    EXPECT_EQ(read(dir + "/clip.xclip"), kRfcCodes[0]);
    EXPECT_EQ(a->vault.entries[0].counter, 1u) << "a copied code counts as used";
    held.reset();
    EXPECT_EQ(on_disk("key one"), std::set<std::string>{"Bank: me"});
    // Once released, the disk still holds counter 0: none of the calls made during the hold saved
    // anything.
    EXPECT_EQ(disk_counter(), 0u);
}

TEST_F(TwoWindows, SetupDoesNotReplaceAVaultCreatedMeanwhile) {
    // Both windows started before any vault existed.
    create("key one");
    add_uri(a, kFirstUri);
    // Typed straight into b, since the fixture's type_key only fills a.
    orven_tobra_copy_str(b->key_input, sizeof b->key_input, "key nine");
    orven_tobra_copy_str(b->key_confirm, sizeof b->key_confirm, "key nine");
    tobra_submit_setup(b);
    EXPECT_FALSE(b->vault.unlocked);
    // b had no vault when it started; it finds one at setup and is sent to unlock it instead of
    // replacing it.
    EXPECT_STREQ(b->status, "A vault was created elsewhere; unlock it");
    EXPECT_EQ(b->view, tobra_view::VIEW_UNLOCK);
    EXPECT_EQ(on_disk("key one"), std::set<std::string>{"First: alice"});
}

TEST_F(TwoWindows, ASaveWaitsForTheOtherWindowsSave) {
    create("key one");
    const std::string lock_path = std::string(a->vault_path) + ".lock";
    base::UniqueFd held(open(lock_path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(held) << "the lock file lies beside the vault";
    ASSERT_EQ(flock(held.get(), LOCK_EX), 0);
    // a's save runs on another thread and has to wait on the lock held here.
    auto saving = std::async(std::launch::async, [this] { return add_uri(a, kFirstUri); });
    // Still running after 300ms, so the save is waiting rather than failing.
    EXPECT_EQ(saving.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // The vault exists but still has no accounts.
    EXPECT_EQ(on_disk("key one"), std::set<std::string>{}) << "nothing written while the lock is held";
    held.reset();
    // The save finishes once the lock is released, with no message.
    EXPECT_EQ(saving.get(), "");
    EXPECT_EQ(on_disk("key one"), std::set<std::string>{"First: alice"});
}

}  // namespace
