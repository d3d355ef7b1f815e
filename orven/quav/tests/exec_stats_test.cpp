/*
 * Tests statistics accumulation with SIG+ and SIG- and the summaries computed from the sums.
 * with_samples enters each (x, y) pair by setting Y and X directly and then pressing SIG+,
 * requiring each step to succeed. The tests cover the exact-fit data set y = 2x + 1, and the
 * errors for empty, single-sample and equal-X data and for overflowing input.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "orven/quav/tests/quav_test_util.h"

using namespace quav;

namespace {

// Adds (x, y) samples as a user would: y ENTER x SIG+.
quav_state with_samples(std::initializer_list<std::pair<double, double>> pts) {
    quav_state s = quav_fresh();
    for (auto [x, y] : pts) {
        s.y = y;
        s.x = x;
        EXPECT_EQ(quav_keys(s, "SIG+"), quav_exec_result::QUAV_OK);
    }
    return s;
}

// SIG+ replaces X with the count (1), records 4 in last_x and turns lift off, so the next 7
// overwrites the count while Y keeps 3.
TEST(EngineStats, AddOnEmptyGivesCountAndLiftOff) {
    quav_state s = quav_fresh();
    quav_keys(s, "3 ENTER 4 SIG+");
    EXPECT_EQ(s.x, 1);
    EXPECT_EQ(s.last_x, 4);
    EXPECT_FALSE(s.lift);
    quav_keys(s, "7");  // replaces the count
    EXPECT_EQ(s.x, 7);
    EXPECT_EQ(s.y, 3);
}

TEST(EngineStats, MeanDeviationsRegression) {
    // The points (1,3), (2,5) and (3,7) lie exactly on y = 2x + 1. MEAN pushes the means 2 and 5,
    // so the old X and Y move up into Z and T. The sample deviations are 1 and 2, the population
    // one is sqrt(2/3), and YHAT at 10 gives 21.
    quav_state s = with_samples({{1, 3}, {2, 5}, {3, 7}});
    s.x = 100;
    s.y = 200;
    ASSERT_EQ(quav_keys(s, "MEAN"), quav_exec_result::QUAV_OK);
    EXPECT_DOUBLE_EQ(s.x, 2);
    EXPECT_DOUBLE_EQ(s.y, 5);
    EXPECT_EQ(s.z, 100);
    EXPECT_EQ(s.t, 200);
    ASSERT_EQ(quav_keys(s, "SDEV"), quav_exec_result::QUAV_OK);
    EXPECT_DOUBLE_EQ(s.x, 1);
    EXPECT_DOUBLE_EQ(s.y, 2);
    ASSERT_EQ(quav_keys(s, "PSDEV"), quav_exec_result::QUAV_OK);
    EXPECT_NEAR(s.x, std::sqrt(2.0 / 3.0), 1e-15);
    ASSERT_EQ(quav_keys(s, "LR"), quav_exec_result::QUAV_OK);
    EXPECT_DOUBLE_EQ(s.x, 1);  // intercept
    EXPECT_DOUBLE_EQ(s.y, 2);  // slope
    ASSERT_EQ(quav_keys(s, "CORR"), quav_exec_result::QUAV_OK);
    EXPECT_DOUBLE_EQ(s.x, 1);
    ASSERT_EQ(quav_keys(s, "10 YHAT"), quav_exec_result::QUAV_OK);
    EXPECT_DOUBLE_EQ(s.x, 21);
    EXPECT_EQ(s.last_x, 10);
    ASSERT_EQ(quav_keys(s, "N"), quav_exec_result::QUAV_OK);
    EXPECT_EQ(s.x, 3);
}

// Removing the only sample zeroes the count and the sums. After that, SIG- and MEAN report the
// empty state and PSDEV reports the count error.
TEST(EngineStats, RemoveSampleAndEmptyErrors) {
    quav_state s = with_samples({{1, 3}});
    s.x = 1;
    s.y = 3;
    ASSERT_EQ(quav_keys(s, "SIG-"), quav_exec_result::QUAV_OK);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.stat_n, 0);
    EXPECT_EQ(s.sum_x2, 0);
    EXPECT_EQ(quav_keys(s, "SIG-"), quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Stat empty");
    EXPECT_EQ(quav_keys(s, "MEAN"), quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Stat empty");
    EXPECT_EQ(quav_keys(s, "PSDEV"), quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Stat n");
}

// With one sample, SDEV cannot divide by n-1, but PSDEV gives 0 for both deviations. LR, CORR and
// YHAT need at least two samples.
TEST(EngineStats, OneSample) {
    quav_state s = with_samples({{4, 9}});
    EXPECT_EQ(quav_keys(s, "SDEV"), quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Stat n");
    ASSERT_EQ(quav_keys(s, "PSDEV"), quav_exec_result::QUAV_OK);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    for (const char* op : {"LR", "CORR", "YHAT"}) {
        EXPECT_EQ(quav_keys(s, op), quav_exec_result::QUAV_ERROR) << op;
        EXPECT_STREQ(s.error, "Error: Stat n<2") << op;
    }
}

TEST(EngineStats, EqualXIsCollinear) {
    // Two samples with the same x have zero x variance. LR and YHAT fail with Collinear, and CORR
    // fails with Domain.
    quav_state s = with_samples({{2, 1}, {2, 5}});
    EXPECT_EQ(quav_keys(s, "LR"), quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Collinear");
    EXPECT_EQ(quav_keys(s, "YHAT"), quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Collinear");
    EXPECT_EQ(quav_keys(s, "CORR"), quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Domain");
}

// Squaring 1e200 overflows, so the whole sample is rejected: the count stays 1 and sum_x stays 1
// from the first sample.
TEST(EngineStats, OverflowLeavesSumsAlone) {
    quav_state s = with_samples({{1, 1}});
    s.x = 1e200;
    s.y = 1;
    EXPECT_EQ(quav_keys(s, "SIG+"), quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Overflow");
    EXPECT_EQ(s.stat_n, 1);
    EXPECT_EQ(s.sum_x, 1);
    quav_keys(s, "CLSIG");
    EXPECT_EQ(s.stat_n, 0);
    EXPECT_EQ(s.sum_x, 0);
}

}  // namespace
