// Failure messages of the authenticator: translated, cut to what the
// program's 192-byte message fields hold.
#ifndef ORVEN_TOBRA_CORE_MESSAGE_H
#define ORVEN_TOBRA_CORE_MESSAGE_H
#include <cstddef>
namespace tobra {

// Longest message text; message buffers are one byte larger.
constexpr size_t msg_max = 191;
constexpr size_t msg_size = msg_max + 1;
// Writes the translation of msgid into buf (at most min(cap - 1, 191) bytes,
// always terminated). A null buffer or zero capacity is left alone.
void set_message(char* buf, size_t cap, const char* msgid);
// As above for a format holding one %d conversion.
void set_message_int(char* buf, size_t cap, const char* format_msgid, int value);

}  // namespace tobra

#endif
