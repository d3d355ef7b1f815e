// A window-less authenticator state over a temp vault, with a fake password
// checker, for the session and account tests.
#ifndef ORVEN_TOBRA_TESTS_APP_FIXTURE_H
#define ORVEN_TOBRA_TESTS_APP_FIXTURE_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "orven/tobra/app/state.h"
#include "orven/tobra/core/vault.h"
#include "testing/fixtures.h"

class AppState : public ::testing::Test {
protected:
    void SetUp() override {
        dir = home.path();
        tobra::set_save_rounds_for_testing(tobra::min_rounds);
        st.reset(new tobra_state());
        st->selection = -1;
        st->form_index = -1;
        st->delete_index = -1;
        orven_tobra_copy_str(st->vault_path, sizeof st->vault_path, (dir + "/vault/vault.enc").c_str());
        checker("exit 1");
    }

    // A checker script that ends with the given shell line.
    void checker(const std::string& tail) {
        std::string path = dir + "/checker";
        std::ofstream(path) << "#!/bin/sh\ncat > /dev/null\n" << tail << "\n";
        chmod(path.c_str(), 0755);
        setenv("ORVEN_TOBRA_VERIFY_PW_CMD", path.c_str(), 1);
    }

    void type_key(const char* key, const char* confirm = nullptr) {
        orven_tobra_copy_str(st->key_input, sizeof st->key_input, key);
        orven_tobra_copy_str(st->key_confirm, sizeof st->key_confirm, confirm ? confirm : key);
    }

    // Creates the vault through the setup screen.
    void create(const char* key = "master key") {
        type_key(key);
        tobra_submit_setup(st.get());
        ASSERT_TRUE(st->vault.unlocked) << st->status;
    }

    void add_account(const char* issuer, const char* secret, int type = 0) {
        tobra_open_form(st.get(), -1);
        orven_tobra_copy_str(st->form_issuer, 128, issuer);
        orven_tobra_copy_str(st->form_secret, 256, secret);
        st->form_type = type;
        tobra_submit_form(st.get());
        ASSERT_EQ(st->view, tobra_view::VIEW_ACCOUNTS) << st->form_status;
    }

    std::string read(const std::string& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A clipboard writer that records its input and exits with status.
    void fake_writer(const char* name, int status) {
        std::string path = dir + "/bin/" + name;
        std::filesystem::create_directories(dir + "/bin");
        std::ofstream(path) << "#!/bin/sh\n/bin/cat > '" << dir << "/clip." << name << "'\nexit " << status << "\n";
        chmod(path.c_str(), 0755);
        setenv("PATH", (dir + "/bin").c_str(), 1);
    }

    // Makes every later save fail: the vault's directory becomes a file.
    void break_saves() {
        orven_tobra_copy_str(st->vault_path, sizeof st->vault_path, (dir + "/blocker/vault.enc").c_str());
        std::ofstream(dir + "/blocker") << "x";
    }

    // A private home, and PATH and the checker variable restored after
    // the tests that change them.
    testing_support::PrivateHome home{{"ORVEN_TOBRA_VERIFY_PW_CMD", std::nullopt},
                                      {"ORVEN_TOBRA_VAULT_PATH", std::nullopt},
                                      {"PATH", std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")}};
    std::unique_ptr<tobra_state> st;
    std::string dir;
};

#endif
