// The reader: Vesk source text to one Q-form, and the number-literal
// recogniser that is the interpreter's only text-to-number conversion.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vesk/core/value.h"

namespace vesk {

QForm parse_source(std::string_view text, const std::string& source_name);
std::optional<Value> parse_number(std::string_view text);
std::optional<int64_t> parse_int_digits(std::string_view digits, bool negative, int base);
std::string syntax_error_prefix(const std::string& source_name, int line, int column);

}  // namespace vesk
