/*
 * Tests the engine's arithmetic and math functions by sending key strings through quav_keys. Most
 * checks come from the MathTable rows: each row sets an angle mode, runs its keys, and compares
 * the result code, the error text and, on success, X. A successful X must also never be negative
 * zero. The other tests check how a binary operation moves the stack, how the random generator is
 * seeded and stepped, that percent keeps Y, what a failed division leaves behind, polar and
 * rectangular conversion, and that negative zero is never stored.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "orven/quav/core/rng.h"
#include "orven/quav/tests/quav_test_util.h"

using namespace quav;

namespace {

// rc is compared with the result cast to int. The rows use 0 for success and 3 for failures that
// set an error text.
struct MathCase {
    const char* keys;
    quav_angle_mode angle;
    int rc;           // expected result of the last operation
    double x;         // expected X when rc is 0
    const char* error;
    double tol;       // 0: exact
};

class MathTable : public ::testing::TestWithParam<MathCase> {};

TEST_P(MathTable, ResultAndError) {
    const MathCase& c = GetParam();
    quav_state s = quav_fresh();
    s.angle_mode = c.angle;
    quav_state before_op = s;
    quav_exec_result rc = quav_keys(s, c.keys);
    ASSERT_EQ(static_cast<int>(rc), c.rc) << c.keys << " error=" << s.error;
    EXPECT_STREQ(s.error, c.error) << c.keys;
    if (rc == quav_exec_result::QUAV_OK) {
        // A zero tolerance demands exact equality, which is how the rows check trig snapping, for
        // example 180 SIN giving exactly 0 in degrees.
        if (c.tol == 0) EXPECT_EQ(s.x, c.x) << c.keys;
        else EXPECT_NEAR(s.x, c.x, c.tol) << c.keys;
        // Catches results that equal zero but carry a sign, such as -0.4 ROUND or -0.4 CEIL.
        EXPECT_FALSE(quav_is_negative_zero(s.x)) << c.keys;
    }
    (void)before_op;
}

constexpr quav_angle_mode DEG = quav_angle_mode::QUAV_DEG, RAD = quav_angle_mode::QUAV_RAD,
                          GRAD = quav_angle_mode::QUAV_GRAD;
// Rows that succeed expect an empty error text.
const char* const NOERR = "";
const char* const DOM = "Error: Domain";
const char* const OVF = "Error: Overflow";
const char* const DIV = "Error: Div by 0";

// Keys are separated by spaces, and a binary operation takes Y op X. So "-7 ENTER 3 MOD" gives 2
// and "7 ENTER -3 MOD" gives -2: the result has the divisor's sign. In degrees and grads, SIN, COS
// and TAN snap to exact values at multiples of the quarter turn, but "PI SIN" in radians keeps its
// rounding residue. 170! is about 7e306, so its tolerance is 1e293. "-0.5 FACT" gives Gamma(0.5).
INSTANTIATE_TEST_SUITE_P(Engine, MathTable, ::testing::Values(
    MathCase{"2 ENTER 3 +", DEG, 0, 5, NOERR, 0},
    MathCase{"2 ENTER 3 -", DEG, 0, -1, NOERR, 0},
    MathCase{"2 ENTER 3 *", DEG, 0, 6, NOERR, 0},
    MathCase{"3 ENTER 2 /", DEG, 0, 1.5, NOERR, 0},
    MathCase{"3 ENTER 0 /", DEG, 3, 0, DIV, 0},
    MathCase{"1e300 ENTER 1e300 *", DEG, 3, 0, OVF, 0},
    MathCase{"-7 ENTER 3 MOD", DEG, 0, 2, NOERR, 0},
    MathCase{"7 ENTER -3 MOD", DEG, 0, -2, NOERR, 0},
    MathCase{"7 ENTER 0 MOD", DEG, 3, 0, DIV, 0},
    MathCase{"-2 ENTER 3 POW", DEG, 0, -8, NOERR, 0},
    MathCase{"-2 ENTER .5 POW", DEG, 3, 0, DOM, 0},
    MathCase{"0 ENTER 0 POW", DEG, 3, 0, DOM, 0},
    MathCase{"10 ENTER 400 POW", DEG, 3, 0, DOM, 0},
    MathCase{"-8 ENTER 3 XROOT", DEG, 0, -2, NOERR, 1e-15},
    MathCase{"-8 ENTER 2 XROOT", DEG, 3, 0, DOM, 0},
    MathCase{"0 ENTER -1 XROOT", DEG, 3, 0, DOM, 0},
    MathCase{"2 ENTER 0 XROOT", DEG, 3, 0, DIV, 0},
    MathCase{"27 ENTER 3 XROOT", DEG, 0, 3, NOERR, 1e-15},
    MathCase{"-4 SQRT", DEG, 3, 0, DOM, 0},
    MathCase{"0 LN", DEG, 3, 0, DOM, 0},
    MathCase{"-1 LOG10", DEG, 3, 0, DOM, 0},
    MathCase{"8 LOG2", DEG, 0, 3, NOERR, 0},
    MathCase{"1000 EXP", DEG, 3, 0, OVF, 0},
    MathCase{"400 EXP10", DEG, 3, 0, OVF, 0},
    MathCase{"0 INV", DEG, 3, 0, DIV, 0},
    MathCase{"-2.5 ABS", DEG, 0, 2.5, NOERR, 0},
    MathCase{"-2.5 INT", DEG, 0, -2, NOERR, 0},
    MathCase{"-2.5 FRAC", DEG, 0, -0.5, NOERR, 0},
    MathCase{"-2.5 FLOOR", DEG, 0, -3, NOERR, 0},
    MathCase{"-2.5 CEIL", DEG, 0, -2, NOERR, 0},
    MathCase{"-2.5 ROUND", DEG, 0, -3, NOERR, 0},
    MathCase{"-0.4 ROUND", DEG, 0, 0, NOERR, 0},
    MathCase{"-0.4 CEIL", DEG, 0, 0, NOERR, 0},
    MathCase{"2 ACOSH", DEG, 0, 1.3169578969248166, NOERR, 1e-15},
    MathCase{".5 ACOSH", DEG, 3, 0, DOM, 0},
    MathCase{"1 ATANH", DEG, 3, 0, DOM, 0},
    MathCase{"2 ASIN", DEG, 3, 0, DOM, 0},
    MathCase{"1 ASIN", DEG, 0, 90, NOERR, 0},
    MathCase{"1 ASIN", GRAD, 0, 100, NOERR, 1e-12},
    MathCase{"1 ATAN", DEG, 0, 45, NOERR, 1e-12},
    // Trigonometry snapping.
    MathCase{"0 SIN", DEG, 0, 0, NOERR, 0},
    MathCase{"180 SIN", DEG, 0, 0, NOERR, 0},
    MathCase{"-360 SIN", DEG, 0, 0, NOERR, 0},
    MathCase{"200 SIN", GRAD, 0, 0, NOERR, 0},
    MathCase{"90 SIN", DEG, 0, 1, NOERR, 0},
    MathCase{"PI SIN", RAD, 0, 1.2246467991473532e-16, NOERR, 0},
    MathCase{"90 COS", DEG, 0, 0, NOERR, 0},
    MathCase{"-270 COS", DEG, 0, 0, NOERR, 0},
    MathCase{"100 COS", GRAD, 0, 0, NOERR, 0},
    MathCase{"180 COS", DEG, 0, -1, NOERR, 0},
    MathCase{"90 TAN", DEG, 3, 0, DOM, 0},
    MathCase{"-270 TAN", DEG, 3, 0, DOM, 0},
    MathCase{"100 TAN", GRAD, 3, 0, DOM, 0},
    MathCase{"45 TAN", DEG, 0, 1, NOERR, 1e-15},
    // Sexagesimal.
    MathCase{"2.5 ->HMS", DEG, 0, 2.3, NOERR, 0},
    MathCase{"-0.5 ->HMS", DEG, 0, -0.3, NOERR, 0},
    MathCase{"1.9999999999 ->HMS", DEG, 0, 2, NOERR, 0},
    MathCase{"1.3 ->H", DEG, 0, 1.5, NOERR, 0},
    MathCase{"180 ->RAD", GRAD, 0, 3.141592653589793, NOERR, 1e-15},
    // Counting.
    MathCase{"20 FACT", DEG, 0, 2432902008176640000.0, NOERR, 0},
    MathCase{"0 FACT", DEG, 0, 1, NOERR, 0},
    MathCase{"170 FACT", DEG, 0, std::tgamma(171.0), NOERR, 1e293},
    MathCase{"171 FACT", DEG, 3, 0, OVF, 0},
    MathCase{"-3 FACT", DEG, 3, 0, DOM, 0},
    MathCase{"-0.5 FACT", DEG, 0, 1.7724538509055159, NOERR, 1e-15},
    MathCase{"1000 ENTER 500 NCR", DEG, 0, 2.7028824094543655e299, NOERR, 1e286},
    MathCase{"1000 ENTER 500 NPR", DEG, 3, 0, OVF, 0},
    MathCase{"1001 ENTER 1 NCR", DEG, 3, 0, DOM, 0},
    MathCase{"5 ENTER 7 NCR", DEG, 3, 0, DOM, 0},
    MathCase{"52 ENTER 5 NCR", DEG, 0, 2598960, NOERR, 0},
    MathCase{"5 ENTER 0 NCR", DEG, 0, 1, NOERR, 0},
    MathCase{"5 ENTER 2 NPR", DEG, 0, 20, NOERR, 0},
    MathCase{"5.5 ENTER 2 NCR", DEG, 3, 0, DOM, 0},
    MathCase{"1e300 ENTER 2 NCR", DEG, 3, 0, DOM, 0},
    MathCase{"0 ENTER 0 GCD", DEG, 3, 0, DOM, 0},
    MathCase{"12 ENTER 0 GCD", DEG, 0, 12, NOERR, 0},
    MathCase{"-12 ENTER 18 GCD", DEG, 0, 6, NOERR, 0},
    MathCase{"0 ENTER 5 LCM", DEG, 0, 0, NOERR, 0},
    MathCase{"-4 ENTER 6 LCM", DEG, 0, 12, NOERR, 0},
    MathCase{"2e15 ENTER 6 LCM", DEG, 3, 0, DOM, 0},
    MathCase{"1.5 ENTER 6 GCD", DEG, 3, 0, DOM, 0},
    // Percent keeps Y.
    MathCase{"200 ENTER 15 %", DEG, 0, 30, NOERR, 0},
    MathCase{"50 ENTER 75 D%", DEG, 0, 50, NOERR, 0},
    MathCase{"0 ENTER 75 D%", DEG, 3, 0, DIV, 0},
    MathCase{"PI", DEG, 0, 3.141592653589793, NOERR, 0},
    MathCase{"PHI", DEG, 0, 1.618033988749895, NOERR, 0}));

// After 3 + 2, X is 5, last_x keeps the old X 3, Y takes the old Z 7, Z takes the old T 9, and T
// stays 9.
TEST(EngineMath, BinaryEffectCopiesTIntoZ) {
    quav_state s = quav_fresh();
    s.x = 3;
    s.y = 2;
    s.z = 7;
    s.t = 9;
    quav_keys(s, "+");
    EXPECT_EQ(s.x, 5);
    EXPECT_EQ(s.last_x, 3);
    EXPECT_EQ(s.y, 7);
    EXPECT_EQ(s.z, 9);
    EXPECT_EQ(s.t, 9);
    EXPECT_TRUE(s.lift);
}

TEST(EngineMath, SeedAvoidsZero) {
    // pid ^ (nsec << 17) equal to the constant would give a zero state.
    long pid = static_cast<long>(QUAV_RNG_SEED_CONSTANT & 0x1FFFF);
    long nsec = static_cast<long>(QUAV_RNG_SEED_CONSTANT >> 17);
    EXPECT_EQ(orven_quav_rand_seed(pid, nsec), QUAV_RNG_SEED_CONSTANT);
    EXPECT_NE(orven_quav_rand_seed(1, 2), QUAV_RNG_SEED_CONSTANT);
}

// X becomes 15% of Y, which is 30, while Y stays 200 and last_x records the 15.
TEST(EngineMath, PercentKeepsY) {
    quav_state s = quav_fresh();
    quav_keys(s, "200 ENTER 15 %");
    EXPECT_EQ(s.y, 200);
    EXPECT_EQ(s.last_x, 15);
}

// "3 ENTER 0" leaves the 0 still being typed. The / key commits it to X before failing, so the
// entry closes, X=0, Y=3 and last_x stays 0. The following + adds 3 + 0 and clears the error text.
TEST(EngineMath, FailedOperationLeavesModelAsAfterCommit) {
    quav_state s = quav_fresh();
    quav_keys(s, "3 ENTER 0");
    EXPECT_TRUE(s.entry_active);
    EXPECT_EQ(quav_keys(s, "/"), quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Div by 0");
    EXPECT_FALSE(s.entry_active);  // the commit stays
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 3);
    EXPECT_EQ(s.last_x, 0);
    // The next operation clears the error text.
    quav_keys(s, "+");
    EXPECT_STREQ(s.error, "");
    EXPECT_EQ(s.x, 3);
}

// X=3 and Y=4 give radius 5 in X and, in degrees, atan(4/3) ≈ 53.13 in Y. ->R turns that pair back
// into 3 and 4.
TEST(EngineMath, PolarAndRectangularPairs) {
    quav_state s = quav_fresh();
    quav_keys(s, "4 ENTER 3 ->P");  // Y=4, X=3
    EXPECT_DOUBLE_EQ(s.x, 5);
    EXPECT_NEAR(s.y, 53.13010235415598, 1e-12);
    EXPECT_EQ(s.last_x, 3);
    quav_keys(s, "->R");
    EXPECT_NEAR(s.x, 3, 1e-12);
    EXPECT_NEAR(s.y, 4, 1e-12);
}

// Covers several ways to make a signed zero: CHS of 0, multiplying 0 by -1, INT of -0.2, and
// storing X into a register.
TEST(EngineMath, NegativeZeroIsNeverStored) {
    quav_state s = quav_fresh();
    quav_keys(s, "0 CHS");
    EXPECT_FALSE(quav_is_negative_zero(s.x));
    quav_keys(s, "ENTER -1 *");
    EXPECT_FALSE(quav_is_negative_zero(s.x));
    quav_keys(s, "-0.2 INT");
    EXPECT_FALSE(quav_is_negative_zero(s.x));
    quav_keys(s, "STO:3");
    EXPECT_FALSE(quav_is_negative_zero(s.regs[3]));
}

// From state 0, one RAND must give this exact state and X. The next 1000 draws must each lie in
// [0, 1).
TEST(EngineMath, RandomVectorAndSeed) {
    quav_state s = quav_fresh();
    s.rng_state = 0;
    quav_keys(s, "RAND");
    EXPECT_EQ(s.rng_state, 0x55D834B0CF36CB56ULL);
    EXPECT_EQ(s.x, 0.9903728061117585);
    for (int i = 0; i < 1000; ++i) {
        quav_keys(s, "RAND");
        EXPECT_GE(s.x, 0.0);
        EXPECT_LT(s.x, 1.0);
    }
}

}  // namespace
