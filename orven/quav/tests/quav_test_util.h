// Drives the engine the way the keypad does, for the tests.
#ifndef ORVEN_QUAV_TESTS_QUAV_TEST_UTIL_H
#define ORVEN_QUAV_TESTS_QUAV_TEST_UTIL_H

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <sstream>
#include <string>

#include "orven/quav/core/entry.h"
#include "orven/quav/core/exec.h"
#include "orven/quav/core/op_table.h"
#include "orven/quav/core/state.h"

namespace quav {

inline quav_state quav_fresh() {
    quav_state s;
    orven_quav_state_init(s);
    return s;
}

inline quav_exec_result quav_op(quav_state& s, quav_opcode op, int arg = 0, bool from_program = false) {
    quav_step step{};
    step.op = op;
    step.arg = arg;
    return orven_quav_exec_step(&s, &step, from_program);
}

// An opcode that may lie outside the table, as a damaged file could hold.
inline quav_exec_result quav_op(quav_state& s, int raw_op) { return quav_op(s, static_cast<quav_opcode>(raw_op)); }

inline void quav_type_number(quav_state& s, const std::string& text) {
    bool negative = text[0] == '-';
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') orven_quav_input_digit(&s, c - '0');
        else if (c == '.') orven_quav_input_point(&s);
        else if (c == 'e') orven_quav_input_eex(&s);
        else if (c == '~') orven_quav_input_chs(&s);
    }
    if (negative) orven_quav_input_chs(&s);
}

// Space-separated keys: numbers are typed ("-8", "1.5e3", "2e~5" where ~ is
// CHS), names are operations, "STO:5" passes an argument. Returns the last
// operation's result.
inline quav_exec_result quav_keys(quav_state& s, const std::string& keys) {
    std::istringstream in(keys);
    std::string tok;
    quav_exec_result result = quav_exec_result::QUAV_OK;
    while (in >> tok) {
        char c = tok[0];
        bool number = (c >= '0' && c <= '9') || c == '.' ||
                      (c == '-' && tok.size() > 1 && ((tok[1] >= '0' && tok[1] <= '9') || tok[1] == '.'));
        if (number) {
            quav_type_number(s, tok);
            continue;
        }
        int arg = 0;
        size_t colon = tok.find(':');
        if (colon != std::string::npos && colon > 0) {
            arg = std::stoi(tok.substr(colon + 1));
            tok = tok.substr(0, colon);
        }
        const quav_op_info* info = orven_quav_op_by_name(tok.c_str());
        if (!info) throw std::runtime_error("no such op in test: " + tok);
        result = quav_op(s, info->op, arg);
    }
    return result;
}

inline bool quav_is_negative_zero(double v) { return v == 0.0 && std::signbit(v); }

}  // namespace quav

#endif
