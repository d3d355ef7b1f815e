// Conversions between byte strings and Q-forms of byte values.
#include "vesk/host/handles/bytes.h"

namespace vesk {

std::vector<uint8_t> bytes_from_qform(const QForm& q, std::string_view ctx) {
    if (const uint8_t* b = q.byte_data()) return std::vector<uint8_t>(b, b + q.length);
    std::vector<uint8_t> out;
    out.reserve(q.length);
    for (const Value& v : q) out.push_back(static_cast<uint8_t>(expect_int(v, ctx) & 0xFF));
    return out;
}

QForm bytes_to_qform(const uint8_t* data, size_t len) {
    return QForm::from_bytes(std::vector<uint8_t>(data, data + len));
}

}  // namespace vesk
