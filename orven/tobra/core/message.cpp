#include "orven/tobra/core/message.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/text.h"
#include "tovui/i18n/i18n.h"

namespace {

size_t room(size_t cap) { return cap - 1 < tobra::msg_max ? cap - 1 : tobra::msg_max; }

// Never leaves half a UTF-8 character at the cut.
size_t cut_length(const char* text, size_t n, size_t max) { return base::utf8_prefix_length(std::string_view(text, n), max); }

}  // namespace

void tobra::set_message(char* buf, size_t cap, const char* msgid) {
    if (!buf || cap == 0) return;
    const char* text = tovui_tr(msgid);
    size_t n = cut_length(text, strlen(text), room(cap));
    if (n) memcpy(buf, text, n);
    buf[n] = '\0';
}

void tobra::set_message_int(char* buf, size_t cap, const char* format_msgid, int value) {
    if (!buf || cap == 0) return;
    char tmp[tobra::msg_size * 2];
    // The catalogue's checks keep the conversions of a translation equal to
    // the message id's, so the translated text is a safe format here.
    snprintf(tmp, sizeof tmp, tovui_tr(format_msgid), value);
    size_t n = cut_length(tmp, strlen(tmp), room(cap));
    memcpy(buf, tmp, n);
    buf[n] = '\0';
}
