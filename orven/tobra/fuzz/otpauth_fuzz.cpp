// The otpauth:// parser and the line finder on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "orven/tobra/core/message.h"
#include "orven/tobra/core/otp.h"
#include "orven/tobra/core/otpauth.h"

// Runs once per input and traps on any broken rule: a URI that parses must give a code from its
// own secret, algorithm, digits and counter, and a 16-character id, while a URI that is refused
// must leave a message in msg.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    tobra_entry entry;
    char msg[tobra::msg_size] = {};
    if (orven_tobra_parse_otpauth_uri(text.c_str(), &entry, msg)) {
        char code[tobra::code_size];
        if (!orven_tobra_hotp(entry.secret, entry.algorithm, entry.digits, entry.counter, code)) __builtin_trap();
        if (strlen(entry.id) != 16) __builtin_trap();
    } else if (!msg[0]) {
        __builtin_trap();
    }
    // uri_max + 1 bytes, so a line of the full URI length still has room for its terminating NUL.
    char line[tobra::uri_max + 1];
    // Checked with and without text_cut: any result other than found must leave line empty, so no
    // partial URI is handed out.
    for (bool text_cut : {false, true}) {
        // Only a whole line is handed on.
        tobra::uri_line found = tobra::find_otpauth_line(text, line, text_cut);
        if (found != tobra::uri_line::found && line[0]) __builtin_trap();
    }
    return 0;
}
