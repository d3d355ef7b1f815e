/*
 * Drives the account screens through the app's public calls: form checks and steppers, rollback
 * when saves fail, deleting, copying codes through fake clipboard writers, importing URIs from
 * text files or a QR decoder, and the search filter. Each Accounts test starts after the fixture's
 * create() and then changes st the way user input would. A form is opened with tobra_open_form
 * before tobra_submit_form, and results are read back from form_status, view and vault.entries.
 * Helpers such as add_account, break_saves and fake_writer come from AppState, and the import
 * tests choose which external decoder runs by setting PATH.
 */
#include <cstring>
#include <fstream>

#include "orven/tobra/core/otp.h"
#include "orven/tobra/tests/app_fixture.h"

namespace {

class Accounts : public AppState {
protected:
    // The base SetUp runs first so the fixture's state exists before create() acts on it.
    void SetUp() override {
        AppState::SetUp();
        create();
    }
};

// A new form (index -1) starts with focus on field 0 and the period at 30. Each submit below fails
// on one field, and the order of the messages shows the order in which the fields are checked.
TEST_F(Accounts, FormValidation) {
    tobra_open_form(st.get(), -1);
    EXPECT_EQ(st->form_focus, 0);
    EXPECT_STREQ(st->form_period, "30");
    orven_tobra_copy_str(st->form_secret, 256, "JBSWY3DP");
    orven_tobra_copy_str(st->form_period, 16, "5");
    tobra_submit_form(st.get());
    EXPECT_STREQ(st->form_status, "Period must be 10-3600 seconds");
    // For HOTP the bad period "5" no longer counts, so the empty counter is reported instead.
    st->form_type = 1;
    st->form_counter[0] = '\0';
    tobra_submit_form(st.get());
    EXPECT_STREQ(st->form_status, "Invalid HOTP counter");
    // The counter is still empty, yet the secret message is shown, so the secret's characters are
    // checked before the counter.
    orven_tobra_copy_str(st->form_secret, 256, "JBSW1");
    tobra_submit_form(st.get());
    EXPECT_STREQ(st->form_status, "Secret contains non-Base32 characters");
    EXPECT_EQ(st->vault.count, 0);
    EXPECT_EQ(st->view, tobra_view::VIEW_FORM);
}

// With no secret typed, submit takes the account from form_uri. The label before ':' becomes the
// issuer, hotp gives type 1, and counter and digits are copied; the lower-case secret is accepted.
// The second submit shows that surrounding spaces are trimmed from the issuer.
TEST_F(Accounts, FormTrimsAndUsesTheUriWhenNoSecretIsTyped) {
    tobra_open_form(st.get(), -1);
    orven_tobra_copy_str(st->form_uri, 1024, "otpauth://hotp/Bank:me?secret=jbswy3dp&counter=7&digits=8");
    tobra_submit_form(st.get());
    ASSERT_EQ(st->vault.count, 1) << st->form_status;
    const tobra_entry& e = st->vault.entries[0];
    EXPECT_STREQ(e.issuer, "Bank");
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.counter, 7u);
    EXPECT_EQ(e.digits, 8);
    EXPECT_EQ(st->selection, 0);
    tobra_open_form(st.get(), -1);
    orven_tobra_copy_str(st->form_issuer, 128, "  Spaced  ");
    orven_tobra_copy_str(st->form_secret, 256, "JBSWY3DP");
    tobra_submit_form(st.get());
    EXPECT_STREQ(st->vault.entries[1].issuer, "Spaced");
}

// A period steps by 15 and is clamped to 10..3600, so 3595 + 15 gives 3600, not 3610. Text that
// does not parse, "x" or empty, counts as 30, so a step up gives 45 and a step down gives 15.
TEST_F(Accounts, Steppers) {
    tobra_open_form(st.get(), -1);
    struct {
        const char* in;
        int dir;
        const char* out;
    } periods[] = {{"3600", 1, "3600"}, {"10", -1, "10"}, {"3595", 1, "3600"}, {"x", 1, "45"}, {"", -1, "15"}, {"30", 1, "45"}};
    for (auto& c : periods) {
        orven_tobra_copy_str(st->form_period, 16, c.in);
        tobra_step_period_or_counter(st.get(), c.dir);
        EXPECT_STREQ(st->form_period, c.out) << c.in;
    }
    // A counter steps by 1 and never goes below 0. Empty counts as 0, and "x1" also counts as 0,
    // so a step up gives 1, not 2.
    st->form_type = 1;
    struct {
        const char* in;
        int dir;
        const char* out;
    } counters[] = {{"", 1, "1"}, {"", -1, "0"}, {"0", -1, "0"}, {"41", 1, "42"}, {"x1", 1, "1"}};
    for (auto& c : counters) {
        orven_tobra_copy_str(st->form_counter, 24, c.in);
        tobra_step_period_or_counter(st.get(), c.dir);
        EXPECT_STREQ(st->form_counter, c.out) << c.in;
    }
}

// Editing entry 0 puts focus on field 1 and loads its issuer, and the save keeps its id. The vault
// is then filled to max_entries, and one more add is refused with count unchanged.
TEST_F(Accounts, EditKeepsTheIdAndLimitIsEnforced) {
    add_account("First", "JBSWY3DP");
    std::string id = st->vault.entries[0].id;
    tobra_open_form(st.get(), 0);
    EXPECT_EQ(st->form_focus, 1);
    EXPECT_STREQ(st->form_issuer, "First");
    orven_tobra_copy_str(st->form_issuer, 128, "Renamed");
    tobra_submit_form(st.get());
    EXPECT_STREQ(st->vault.entries[0].issuer, "Renamed");
    EXPECT_EQ(id, st->vault.entries[0].id);
    // Each copy gets fresh_id so the full vault holds no duplicate ids.
    for (int i = 1; i < tobra::max_entries; ++i) {
        st->vault.entries[i] = st->vault.entries[0];
        tobra::fresh_id(st->vault.entries[i].id);
    }
    st->vault.count = tobra::max_entries;
    tobra_open_form(st.get(), -1);
    orven_tobra_copy_str(st->form_secret, 256, "JBSWY3DP");
    tobra_submit_form(st.get());
    EXPECT_STREQ(st->form_status, "Vault entry limit reached");
    EXPECT_EQ(st->vault.count, tobra::max_entries);
}

// With saves broken, each change must leave the vault as it was. The add leaves count at 2, the
// edit keeps "Keep", the delete keeps both entries but goes back to the accounts view, and Next
// leaves the HOTP counter at 0. Only copying a code moves the counter, from 0 to 1.
TEST_F(Accounts, FailedSavesRollBack) {
    add_account("Keep", "JBSWY3DP");
    add_account("Counter", "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", 1);
    break_saves();
    // Add.
    tobra_open_form(st.get(), -1);
    orven_tobra_copy_str(st->form_secret, 256, "MZXW6YTB");
    tobra_submit_form(st.get());
    EXPECT_STREQ(st->form_status, "Failed to write vault file");
    EXPECT_EQ(st->vault.count, 2);
    // The rolled-back add leaves no secret in the slot past count.
    EXPECT_TRUE(st->vault.entries[2].secret[0] == '\0');
    // Edit.
    tobra_open_form(st.get(), 0);
    orven_tobra_copy_str(st->form_issuer, 128, "Changed");
    tobra_submit_form(st.get());
    EXPECT_STREQ(st->vault.entries[0].issuer, "Keep");
    // Delete.
    st->delete_index = 0;
    tobra_confirm_delete(st.get());
    ASSERT_EQ(st->vault.count, 2);
    EXPECT_STREQ(st->vault.entries[0].issuer, "Keep");
    EXPECT_STREQ(st->vault.entries[1].issuer, "Counter");
    EXPECT_EQ(st->view, tobra_view::VIEW_ACCOUNTS);
    // Next +1 on HOTP.
    st->selection = 1;
    tobra_next_hotp_counter(st.get());
    EXPECT_EQ(st->vault.entries[1].counter, 0u);
    // A copied HOTP code counts as used even when the counter cannot be saved.
    fake_writer("xclip", 0);
    tobra_copy_selected(st.get());
    EXPECT_EQ(st->vault.entries[1].counter, 1u);
    EXPECT_EQ(read(dir + "/clip.xclip"), "755224");
}

// Deleting index 0 of three moves B and C down one slot. Selection 2 follows its entry to 1, and
// the freed last slot is cleared.
TEST_F(Accounts, DeleteMovesLaterEntriesDown) {
    add_account("A", "JBSWY3DP");
    add_account("B", "JBSWY3DP");
    add_account("C", "JBSWY3DP");
    st->selection = 2;
    st->delete_index = 0;
    tobra_confirm_delete(st.get());
    ASSERT_EQ(st->vault.count, 2);
    EXPECT_STREQ(st->vault.entries[0].issuer, "B");
    EXPECT_STREQ(st->vault.entries[1].issuer, "C");
    EXPECT_EQ(st->selection, 1);
    EXPECT_TRUE(st->vault.entries[2].issuer[0] == '\0');
}

// With only xsel on PATH, the copy goes through xsel. The expected code comes from entry_code at
// run time, not a fixed string, because a TOTP code changes with time.
TEST_F(Accounts, CopyWritersAndFailures) {
    add_account("T", "JBSWY3DPEHPK3PXP");
    st->selection = 0;
    fake_writer("xsel", 0);  // no xclip on PATH
    tobra_copy_selected(st.get());
    char code[tobra::code_size];
    ASSERT_TRUE(tobra::entry_code(&st->vault.entries[0], code, nullptr));
    EXPECT_EQ(read(dir + "/clip.xsel"), code);
    std::filesystem::remove_all(dir + "/bin");
    fake_writer("xclip", 1);  // a failing writer: nothing else happens
    tobra_copy_selected(st.get());
    EXPECT_EQ(st->vault.entries[0].counter, 0u);
}

// A file ending in upper-case .URI is read as text. The header line and the leading spaces are
// skipped, and the form gets the issuer while form_uri stays empty. Each later file checks one
// message: a parser error (digits=9), a missing file, text with no URI, and leading bytes before
// "otpauth" that are skipped. With PATH set to dir, no zbarimg is found for a .png.
TEST_F(Accounts, ImportFromTextFiles) {
    std::string file = dir + "/codes.URI";
    std::ofstream(file) << "header\n  otpauth://totp/Imported:me?secret=JBSWY3DP\n";
    on_import_file_done(nullptr, true, file.c_str(), st.get());
    EXPECT_EQ(st->view, tobra_view::VIEW_FORM);
    EXPECT_STREQ(st->form_issuer, "Imported");
    EXPECT_STREQ(st->form_uri, "");
    EXPECT_EQ(st->vault.count, 0);  // nothing saved before the form is
    std::ofstream(file) << "otpauth://totp/x?digits=9&secret=JBSWY3DP\n";
    on_import_file_done(nullptr, true, file.c_str(), st.get());
    EXPECT_STREQ(st->form_status, "Digits must be 6, 7, or 8");
    on_import_file_done(nullptr, true, (dir + "/missing.txt").c_str(), st.get());
    EXPECT_STREQ(st->form_status, "Failed to read file");
    std::ofstream(file) << "no uri here\n";
    on_import_file_done(nullptr, true, file.c_str(), st.get());
    EXPECT_STREQ(st->form_status, "No otpauth:// URI found");
    std::ofstream(file) << "\xEF\xBB\xBF" "otpauth://totp/Marked:me?secret=JBSWY3DP\n";  // an editor's mark
    on_import_file_done(nullptr, true, file.c_str(), st.get());
    EXPECT_STREQ(st->form_issuer, "Marked");
    EXPECT_STREQ(st->form_status, "");
    setenv("PATH", dir.c_str(), 1);
    on_import_file_done(nullptr, true, (dir + "/qr.png").c_str(), st.get());
    EXPECT_STREQ(st->form_status, "Install zbarimg to scan QR images, or import a .uri/.txt file");
}

// n bytes of note lines, the last one ended.
std::string notes(size_t n) {
    std::string text(n, 'n');
    for (size_t i = 63; i < n; i += 64) text[i] = '\n';
    text[n - 1] = '\n';
    return text;
}

// Each row places the URI so the 65535-byte limit falls at a chosen point. notes(k) + uri starts
// the URI at byte k; with k = limit - secret_at - 17, the limit falls 17 bytes into the secret.
// With k = limit - uri.size() - 1 the newline is the last byte held, and the import is whole. One
// byte later the newline falls outside the limit, and the line is reported as cut.
TEST_F(Accounts, ImportRefusesAUriLineALimitCuts) {
    const std::string secret = "JBMRJ6EKCWZR0FQOGWITP2VPTILP1DCI";
    const std::string uri = "otpauth://totp/Bank:me?issuer=Bank&secret=" + secret;
    const size_t secret_at = uri.size() - secret.size();
    const size_t limit = 65535;  // bytes of text an import holds
    const std::string cut = "otpauth:// URI is cut off: the text is too long to read whole; nothing was imported";
    const std::string too_long = "otpauth:// URI is longer than 2047 bytes; nothing was imported";
    const std::string nul = "otpauth:// URI holds a NUL byte; nothing was imported";
    const std::string nul_uri = "otpauth://totp/Bank:me?issuer=Bank&secret=" + secret.substr(0, 8) + '\0' +
                                secret.substr(8);
    // Pads a pad= parameter with 'x' so the URI is exactly n bytes: head, then padding, then
    // "&secret=" (8 bytes) and the secret. At 2047 bytes it is accepted; at 2048 it is too long.
    auto uri_of_length = [&](size_t n) {
        const std::string head = "otpauth://totp/Bank:me?pad=";
        return head + std::string(n - head.size() - secret.size() - 8, 'x') + "&secret=" + secret;
    };
    const struct {
        const char* what;
        std::string text;
        std::string status;  // empty: imported whole
    } rows[] = {
        {"4 KB of notes, the line across byte 4095", notes(4095 - secret_at - 17) + uri + "\n", ""},
        {"the limit inside the prefix", notes(limit - 5) + uri + "\n", cut},
        {"the limit inside the label", notes(limit - 20) + uri + "\n", cut},
        {"the limit inside the secret", notes(limit - secret_at - 17) + uri + "\n", cut},
        {"the limit before the line end", notes(limit - uri.size()) + uri + "\n", cut},
        {"the line end at the limit", notes(limit - uri.size() - 1) + uri + "\n", ""},
        {"notes after the line", notes(limit - uri.size() - 65) + uri + "\n" + notes(640), ""},
        {"a line at the URI limit", uri_of_length(2047) + "\n", ""},
        {"a line one byte over it", uri_of_length(2048) + "\n", too_long},
        {"a NUL inside the secret", "notes\n" + nul_uri + "\n", nul},
    };
    const std::string file = dir + "/codes.txt";
    for (const auto& r : rows) {
        tobra_open_form(st.get(), -1);
        std::ofstream(file, std::ios::trunc) << r.text;
        on_import_file_done(nullptr, true, file.c_str(), st.get());
        EXPECT_EQ(st->form_status, r.status) << r.what;
        // A refused import leaves form_secret empty; an accepted one fills it.
        EXPECT_EQ(st->form_secret, r.status.empty() ? secret : "") << r.what;
    }

    // The same for the output of the QR decoder.
    std::filesystem::create_directories(dir + "/bin");
    // This zbarimg script prints the decoded file, which sets the text a .png import receives, so
    // the cut, NUL and whole cases are checked for decoder output too.
    std::ofstream(dir + "/bin/zbarimg") << "#!/bin/sh\n/bin/cat '" << dir << "/decoded'\n";
    chmod((dir + "/bin/zbarimg").c_str(), 0755);
    setenv("PATH", (dir + "/bin").c_str(), 1);
    for (const auto& [text, status] : {std::pair{notes(limit - secret_at - 17) + uri + "\n", cut},
                                       std::pair{nul_uri + "\n", nul},
                                       std::pair{uri + "\n", std::string()}}) {
        tobra_open_form(st.get(), -1);
        std::ofstream(dir + "/decoded", std::ios::trunc) << text;
        on_import_file_done(nullptr, true, (dir + "/code.png").c_str(), st.get());
        EXPECT_EQ(st->form_status, status) << text.size();
        EXPECT_EQ(st->form_secret, status.empty() ? secret : "") << text.size();
    }
    // Not one of the imports saved an account; they only fill the form.
    EXPECT_EQ(st->vault.count, 0);

    // A line longer than the URI field fills the form but stays out of the
    // field, where a save with the secret emptied would parse it cut.
    tobra_open_form(st.get(), -1);
    // A 1500-byte URI line still fills the secret, but form_uri stays empty.
    ASSERT_TRUE(tobra_try_apply_uri_text(st.get(), uri_of_length(1500).c_str(), true));
    EXPECT_STREQ(st->form_uri, "");
    EXPECT_EQ(st->form_secret, secret);
}

TEST_F(Accounts, ApplyUriTextUsesOnlyTheFirstUriLine) {
    tobra_open_form(st.get(), -1);
    EXPECT_FALSE(tobra_try_apply_uri_text(st.get(), "otpauth://totp/bad\notpauth://totp/a?secret=JBSWY3DP", true));
    EXPECT_STREQ(st->form_status, "URI is missing query parameters");
    EXPECT_FALSE(tobra_try_apply_uri_text(st.get(), "plain text", true));
    EXPECT_STREQ(st->form_status, "No valid otpauth:// URI found");
    EXPECT_TRUE(tobra_try_apply_uri_text(st.get(), "\n\n otpauth://hotp/a:b?secret=JBSWY3DP&counter=3 \n", true));
    EXPECT_STREQ(st->form_uri, "otpauth://hotp/a:b?secret=JBSWY3DP&counter=3");
    EXPECT_STREQ(st->form_counter, "3");
    EXPECT_EQ(st->form_type, 1);
}

// Matching ignores case; an empty needle matches any text, and a non-empty needle never matches
// empty text. tobra_append_str appends only when the whole string fits with its NUL: "abcde" uses
// 6 of 6 bytes, so "f" adds nothing, not even part.
TEST(Filter, SubstringAndAppend) {
    EXPECT_TRUE(tobra_strcasestr("GitHub", ""));
    EXPECT_FALSE(tobra_strcasestr("", "a"));
    EXPECT_TRUE(tobra_strcasestr("GitHub", "hub"));
    EXPECT_FALSE(tobra_strcasestr("Git", "github"));
    char buf[6] = "abc";
    tobra_append_str(buf, sizeof buf, "de");
    EXPECT_STREQ(buf, "abcde");
    tobra_append_str(buf, sizeof buf, "f");  // would not fit: unchanged
    EXPECT_STREQ(buf, "abcde");
}

// "BET" matches only Beta, so selection 0 (Alpha, now hidden) moves to 1, Beta's vault index. With
// no match, selection becomes -1 and compact_detail is turned off.
TEST_F(Accounts, FilterKeepsOrFixesTheSelection) {
    add_account("Alpha", "JBSWY3DP");
    add_account("Beta", "JBSWY3DP");
    st->selection = 0;
    orven_tobra_copy_str(st->search, sizeof st->search, "BET");
    tobra_rebuild_filter(st.get());
    EXPECT_EQ(st->filter_count, 1);
    EXPECT_EQ(st->selection, 1);
    orven_tobra_copy_str(st->search, sizeof st->search, "zzz");
    st->compact_detail = true;
    tobra_rebuild_filter(st.get());
    EXPECT_EQ(st->selection, -1);
    EXPECT_FALSE(st->compact_detail);
}

}  // namespace
