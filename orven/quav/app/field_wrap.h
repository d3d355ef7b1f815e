// Breaking a line of fields (such as the statistics lines) into lines that
// fit a width, kept free of the window so it can be tested on its own.
#ifndef ORVEN_QUAV_APP_FIELD_WRAP_H
#define ORVEN_QUAV_APP_FIELD_WRAP_H

#include <functional>
#include <string>
#include <vector>

namespace quav {

// The lines of `text` each at most `width` wide by `measure`, broken between
// fields (runs of two or more spaces) and, where a field alone is too wide,
// at its single spaces; never within a word, so a number stays whole (a word
// wider than `width` keeps a line of its own). The spaces at a break go.
std::vector<std::string> wrap_fields(const std::string& text, int width,
                                     const std::function<int(const std::string&)>& measure);

}  // namespace quav

#endif
