// Any bytes as a catalogue: must never crash or read out of bounds.
#include "tovui/i18n/mo_catalog.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto cat = tovui::MoCatalog::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (cat) {
        cat->find("");
        for (unsigned long n = 0; n < 4; ++n) cat->find_plural("a", n);
    }
    return 0;
}
