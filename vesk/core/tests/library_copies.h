// The library's own definitions, as a program would give them again: a
// new definition of the same words, which the run loop's fast paths must not
// take for the library's, so that a test can run a program both ways.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "vesk/core/embedded_scripts.h"
#include "vesk/core/reader.h"
#include "vesk/core/value.h"

namespace vesk::testing {

// The library's `:: name [ body ]` for name, as the reader sees it, so the
// copies can never drift from the library text.
inline std::string library_definition(std::string_view name) {
    static const QForm library = parse_source(stdlib_source(), "<stdlib>");
    auto is_symbol = [](const Value& v, std::string_view text) {
        return v.kind() == Value::Sym && tostr_value(v) == text;
    };
    for (const Value* token = library.begin(); token + 2 < library.end(); ++token) {
        if (is_symbol(token[0], "::") && is_symbol(token[1], name) && token[2].kind() == Value::Qform) {
            // The reader keeps `'` and the token it quotes apart, and repr
            // shows them apart, which the reader refuses.
            std::string body = repr_value(token[2]);
            for (size_t at = body.find("' "); at != std::string::npos; at = body.find("' ", at)) body.erase(at + 1, 1);
            return ":: " + std::string(name) + " " + body + "\n";
        }
    }
    ADD_FAILURE() << "the library defines no " << name;
    return "";
}

// The definitions of all the named words, in order.
inline std::string library_definitions(std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names) text += library_definition(name);
    return text;
}

}  // namespace vesk::testing
