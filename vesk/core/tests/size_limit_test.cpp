// The bound on allocations that words size by the program's data: where it
// lies, and a refusal by the allocator below it reported as the same error.
#include <gtest/gtest.h>

#include <new>

#include "vesk/core/size_limit.h"
#include "vesk/core/value.h"

namespace vesk {
namespace {

TEST(SizeLimit, Boundary) {
    EXPECT_TRUE(within_size_limit(kMaxSizedAllocation, 1));
    EXPECT_FALSE(within_size_limit(kMaxSizedAllocation + 1, 1));
    EXPECT_TRUE(within_size_limit(kMaxSizedAllocation / sizeof(Value), sizeof(Value)));
    EXPECT_FALSE(within_size_limit(kMaxSizedAllocation / sizeof(Value) + 1, sizeof(Value)));
    EXPECT_FALSE(within_size_limit(uint64_t{1} << 62, 4));  // the product wraps to 0
}

TEST(SizeLimit, RefusedAllocations) {
    auto message_of = [](auto&& allocate, uint64_t count) {
        try {
            sized_allocation(count, 1, "too large", allocate);
        } catch (const VeskError& e) {
            return e.message;
        }
        return std::string("no error");
    };
    bool ran = false;
    EXPECT_EQ(message_of([&] { ran = true; }, kMaxSizedAllocation + 1), "too large");
    EXPECT_FALSE(ran);
    EXPECT_EQ(message_of([] { throw std::bad_alloc(); }, 16), "too large");
    EXPECT_EQ(sized_allocation(16, 1, "too large", [] { return 7; }), 7);
}

}  // namespace
}  // namespace vesk
