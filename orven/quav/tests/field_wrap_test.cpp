#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "orven/quav/app/field_wrap.h"

using namespace quav;

namespace {

using lines = std::vector<std::string>;

int chars(const std::string& s) { return static_cast<int>(s.size()); }

TEST(FieldWrap, BreaksOnlyWhereNeeded) {
    struct wrap_case {
        const char* text;
        int width;
        lines want;
    };
    const wrap_case cases[] = {
        // Fits: unchanged, spaces and all.
        {"x=1  y=2", 8, {"x=1  y=2"}},
        // Between fields first, as many to a line as fit.
        {"a=1.5  b=22.25  c=3  d=4", 12, {"a=1.5", "b=22.25  c=3", "d=4"}},
        {"y = 0.1·x + 2.08   (r = 0.26)", 18, {"y = 0.1·x + 2.08", "(r = 0.26)"}},
        // A field too wide alone breaks at its single spaces, never in a word.
        {"y = -1.234·x + -5.678   (r = 1)", 10, {"y =", "-1.234·x", "+ -5.678", "(r = 1)"}},
        // A word wider than the width keeps a line of its own.
        {"n=123456789  m=1", 5, {"n=123456789", "m=1"}},
    };
    for (const wrap_case& c : cases)
        EXPECT_EQ(wrap_fields(c.text, c.width, chars), c.want) << c.text << " in " << c.width;
}

}  // namespace
