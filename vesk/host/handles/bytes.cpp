// Conversions between byte strings and Q-forms of byte values.
#include "vesk/host/handles/bytes.h"

namespace vesk {

std::vector<uint8_t> bytes_from_qform(const QForm& q, std::string_view ctx) {
    std::vector<uint8_t> out;
    out.reserve(q.length);
    for (const Value& v : q) out.push_back(static_cast<uint8_t>(expect_int(v, ctx) & 0xFF));
    return out;
}

QForm bytes_to_qform(const uint8_t* data, size_t len) {
    ValueVector items;
    items.reserve(len);
    for (size_t i = 0; i < len; ++i) items.emplace_back(static_cast<int64_t>(data[i]));
    return QForm::from_vector(std::move(items));
}

}  // namespace vesk
