// The Vesk scripts compiled into the interpreter: the bootstrap that defines
// `::`, the standard library and the read-eval-print loop.
#pragma once

#include <string_view>

namespace vesk {

std::string_view bootstrap_source();
std::string_view stdlib_source();
std::string_view repl_source();

}  // namespace vesk
