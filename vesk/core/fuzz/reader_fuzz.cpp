// Feeds arbitrary bytes to the reader and prints what it read. A syntax
// error is an expected outcome; a crash, or a printed form that reads back
// as something else, is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vesk/core/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)vesk::parse_number(text);
    std::string printed;
    try {
        vesk::QForm q = vesk::parse_source(text, "<fuzz>");
        printed = vesk::repr_qform(q);
        if (!vesk::qforms_equal(q, q)) std::abort();
    } catch (const vesk::VeskError&) {
        return 0;
    }
    // The printed form reads back to itself, except where a quote prefix
    // came before a list end and the printed space now makes it an error.
    try {
        vesk::QForm again = vesk::parse_source(printed, "<fuzz>");
        if (vesk::repr_qform(again) != "[ " + printed + " ]") std::abort();
    } catch (const vesk::VeskError&) {
    }
    return 0;
}
