// The reader: Vesk source text to one Q-form, and the number-literal
// recogniser that is the interpreter's only text-to-number conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vesk/core/value.h"

namespace vesk {

// Whether the symbols of a text may take new name ids: program text does;
// text a program makes at run time (`parse`, `i` of a string) takes the ids
// of names known already, so that it grows no process-wide table.
enum class NameIds : uint8_t { Intern, KnownOnly };

QForm parse_source(std::string_view text, const std::string& source_name, NameIds ids = NameIds::Intern);
std::optional<Value> parse_number(std::string_view text);
std::optional<int64_t> parse_int_digits(std::string_view digits, bool negative, int base);
std::string syntax_error_prefix(const std::string& source_name, int line, int column);

}  // namespace vesk
