// The seeded generator: its seeding, its SplitMix64 steps and its draws.
#include <gtest/gtest.h>

#include <cmath>

#include "field.h"

namespace {

// The SplitMix64 increment. Each step adds it to the state once, so three steps from state 0 leave
// exactly 3 * golden.
constexpr std::uint64_t golden = 0x9e3779b97f4a7c15ULL;

TEST(Rng, SeedingFixesTheStateOfBothSolvers) {
    EXPECT_EQ(quad::Rng(0).state, 0x632be59bd9b4e019ULL);
    EXPECT_EQ(quad::Rng(7919).state, 0x993a46b46ac92db4ULL) << "the position solver's seed";
    // The unsigned arithmetic is modulo 2^64, so the seed expression wraps to 0 and must give the
    // same state as seed 0.
    EXPECT_EQ(quad::Rng(0ULL - 7919 + 7919).state, 0x632be59bd9b4e019ULL) << "seed + 7919 wraps";
}

TEST(Rng, NextIsSplitMix64) {
    quad::Rng rng(0);
    rng.state = 0;
    EXPECT_EQ(rng.next(), 0xe220a8397b1dcdafULL);
    EXPECT_EQ(rng.next(), 0x6e789e6aa1b965f4ULL);
    EXPECT_EQ(rng.next(), 0x06c45d188009454fULL);
    EXPECT_EQ(rng.state, 3 * golden);
}

TEST(Rng, UniformTakesTheTop53Bits) {
    quad::Rng rng(0);
    EXPECT_EQ(rng.uniform(), 0.3623965548971775);
    // The mixing function maps 0 to 0: this state makes the next output 0.
    rng.state = 0 - golden;
    EXPECT_EQ(rng.uniform(), 0.0);
    quad::Rng many(12345);
    for (int i = 0; i < 10000; ++i) {
        double u = many.uniform();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        // The value u times 2^53 must be a whole number, so each draw is a multiple of 2^-53 and
        // keeps no bits beyond the top 53.
        ASSERT_EQ(u, std::ldexp(std::floor(std::ldexp(u, 53)), -53));
    }
}

TEST(Rng, NormalGuardsTheLogarithmAndTakesTwoSteps) {
    quad::Rng rng(0);
    rng.state = 0 - golden;  // first uniform draw is exactly 0
    // A copy advanced by one step gives the uniform that the normal draw's second step produces,
    // which feeds the cosine.
    quad::Rng second = rng;
    second.next();
    double u2 = second.uniform();
    double expected = std::sqrt(-2.0 * std::log(1e-300)) * std::cos(u2 * 6.283185307179586);
    EXPECT_EQ(rng.normal(), expected);
    // This is the largest magnitude a normal draw can reach, and only a zero first draw produces
    // it.
    EXPECT_NEAR(std::sqrt(-2.0 * std::log(1e-300)), 37.169, 1e-3);
    // A normal draw consumes exactly two steps of the stream.
    EXPECT_EQ(rng.state, second.state);

    quad::Rng a(99), b(99);
    double n1 = a.normal();
    double u1 = b.uniform();
    double v1 = b.uniform();
    EXPECT_EQ(n1, std::sqrt(-2.0 * std::log(u1)) * std::cos(v1 * 6.283185307179586));
    // The smallest nonzero uniform is 2^-53, and sqrt(-2 ln 2^-53) is about 8.5718, so no draw
    // exceeds it here unless a first draw is exactly 0.
    for (int i = 0; i < 10000; ++i) ASSERT_LE(std::fabs(a.normal()), 8.5718);
}

TEST(Rng, InterleavedDrawsFollowOneStream) {
    quad::Rng a(5), b(5);
    a.uniform();
    a.normal();
    a.uniform();
    // One uniform, one normal and one uniform take one, two and one steps: four in all.
    for (int i = 0; i < 4; ++i) b.next();
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.next(), b.next());
}

}  // namespace
