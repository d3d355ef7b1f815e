// Byte strings as the language sees them: a Q-form of integers 0..255, one
// per byte. Words that take bytes accept such a Q-form and keep the low eight
// bits of each integer, so -1 is 255 and 256 is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "vesk/core/value.h"

namespace vesk {

// ctx names the word in the "expected ..." message of a non-integer element.
std::vector<uint8_t> bytes_from_qform(const QForm& q, std::string_view ctx);

QForm bytes_to_qform(const uint8_t* data, size_t len);
inline QForm bytes_to_qform(std::vector<uint8_t> bytes) { return QForm::from_bytes(std::move(bytes)); }

}  // namespace vesk
