// The one check of a word-name argument, shared by the definition words,
// `use` and `dlsym`: a symbol or a string names a word, nothing else does.
#pragma once

#include <string>
#include <string_view>

#include "vesk/core/value.h"

namespace vesk {

// The name a symbol or string stands for; anything else fails with
// word + " expects symbol or string word name".
std::string word_name_arg(const Value& v, std::string_view word);
// The same, as a view into v with its hash.
PrehashedName word_name_key(const Value& v, std::string_view word);

}  // namespace vesk
