// Test driver: the core library on the command line, so that independent
// peers (oathtool, a Python vault implementation) can be compared with it.
//
//   core_tool hotp SECRET ALGORITHM DIGITS COUNTER
//   core_tool totp SECRET ALGORITHM DIGITS PERIOD UNIX_TIME
//   core_tool save PATH     stdin: master key line, then one account a line:
//                           id issuer account secret type algorithm digits period counter (TAB)
//   core_tool load PATH     stdin: master key line; prints "ok" and the accounts
//                           in the same form, or "failed"/"wrong_key" and the message
//   core_tool uri           stdin: text; prints the account of its first otpauth line
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "orven/tobra/core/message.h"
#include "orven/tobra/core/otp.h"
#include "orven/tobra/core/otpauth.h"
#include "orven/tobra/files/vault_file.h"

namespace {

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

void print_entry(const tobra_entry& e) {
    printf("%s\t%s\t%s\t%s\t%d\t%d\t%d\t%d\t%llu\t%s\n", e.id, e.issuer, e.account, e.secret, e.type, e.algorithm,
           e.digits, e.period, static_cast<unsigned long long>(e.counter), e.label);
}

int code(const char* secret, int alg, int digits, unsigned long long counter) {
    char out[tobra::code_size];
    if (!orven_tobra_hotp(secret, alg, digits, counter, out)) {
        puts("none");
        return 1;
    }
    puts(out);
    return 0;
}

int save(const char* path) {
    auto vault = std::make_unique<tobra_vault>();
    std::string line;
    std::getline(std::cin, line);
    orven_tobra_copy_str(vault->key, sizeof vault->key, line.c_str());
    vault->unlocked = true;
    while (std::getline(std::cin, line) && vault->count < tobra::max_entries) {
        auto f = split_tabs(line);
        if (f.size() != 9) continue;
        tobra_entry& e = vault->entries[vault->count++];
        tobra::entry_reset(&e);
        orven_tobra_copy_str(e.id, sizeof e.id, f[0].c_str());
        orven_tobra_copy_str(e.issuer, sizeof e.issuer, f[1].c_str());
        orven_tobra_copy_str(e.account, sizeof e.account, f[2].c_str());
        orven_tobra_copy_str(e.secret, sizeof e.secret, f[3].c_str());
        e.type = atoi(f[4].c_str());
        e.algorithm = atoi(f[5].c_str());
        e.digits = atoi(f[6].c_str());
        e.period = atoi(f[7].c_str());
        e.counter = strtoull(f[8].c_str(), nullptr, 10);
    }
    char msg[tobra::msg_size] = {};
    if (!orven_tobra_vault_save(vault.get(), path, msg)) {
        printf("failed\t%s\n", msg);
        return 1;
    }
    return 0;
}

int load(const char* path) {
    auto vault = std::make_unique<tobra_vault>();
    std::string key;
    std::getline(std::cin, key);
    char msg[tobra::msg_size] = {};
    tobra_load_result r = tobra::vault_load(path, key.c_str(), vault.get(), msg);
    if (r == tobra_load_result::LOAD_WRONG_KEY) {
        printf("wrong_key\t%s\n", msg);
        return 2;
    }
    if (r == tobra_load_result::LOAD_FAILED) {
        printf("failed\t%s\n", msg);
        return 1;
    }
    puts("ok");
    for (int32_t i = 0; i < vault->count; ++i) print_entry(vault->entries[i]);
    return 0;
}

int uri() {
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    char line[tobra::uri_max + 1];
    if (tobra::find_otpauth_line(text, line) != tobra::uri_line::found) {
        puts("none");
        return 1;
    }
    tobra_entry e;
    char msg[tobra::msg_size] = {};
    if (!orven_tobra_parse_otpauth_uri(line, &e, msg)) {
        printf("failed\t%s\n", msg);
        return 1;
    }
    print_entry(e);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "hotp" && argc == 6) return code(argv[2], atoi(argv[3]), atoi(argv[4]), strtoull(argv[5], nullptr, 10));
    if (cmd == "totp" && argc == 7) {
        uint64_t counter = tobra::totp_counter(static_cast<time_t>(strtoll(argv[6], nullptr, 10)), atoi(argv[5]), nullptr);
        return code(argv[2], atoi(argv[3]), atoi(argv[4]), counter);
    }
    if (cmd == "save" && argc == 3) return save(argv[2]);
    if (cmd == "load" && argc == 3) return load(argv[2]);
    if (cmd == "uri") return uri();
    fprintf(stderr, "usage: core_tool hotp|totp|save|load|uri ...\n");
    return 64;
}
