// The lattice primitives and the 4-fold matching, with their worked examples.
#include <gtest/gtest.h>

#include <cmath>

#include "field.h"

namespace {

using quad::Vec3;
using quad::detail::constrain;
using quad::detail::lattice_round;
using quad::detail::match_to;
using quad::detail::middle_point;

void expect_vec(const Vec3& got, const Vec3& want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
}

TEST(MiddlePoint, WorkedExamples) {
    Vec3 up{0, 0, 1};
    expect_vec(middle_point({0, 0, 0}, up, {1, 0, 1}, up), {0.5, 0, 0.5});
    expect_vec(middle_point({0, 0, 0}, up, {1, 0, 1}, {0, 0, -1}), {0.5, 0, 0.5});
    expect_vec(middle_point({0.3, -2, 7}, {0.6, 0, 0.8}, {0.3, -2, 7}, {0, 1, 0}), {0.3, -2, 7});
    expect_vec(middle_point({1, 2, 3}, {0, 0, 0}, {3, 2, 1}, {0, 0, 0}), {2, 2, 2});

    double r = 1.0 / 1.0001;
    Vec3 m = middle_point({0, 0, 0}, up, {2, 0, 1}, {1, 0, 0});
    expect_vec(m, {1 + r, 0, 0.5 - 0.5 * r});
    EXPECT_NEAR(m.x, 1.99990, 1e-5);
}

TEST(MiddlePoint, IsSymmetricBitForBit) {
    quad::Rng rng(3);
    for (int i = 0; i < 1000; ++i) {
        Vec3 v[4];
        for (Vec3& x : v) x = {rng.normal(), rng.normal(), rng.normal()};
        Vec3 ab = middle_point(v[0], v[1], v[2], v[3]);
        Vec3 ba = middle_point(v[2], v[3], v[0], v[1]);
        expect_vec(ab, ba);
    }
}

struct RoundCase {
    Vec3 direction;
    Vec3 target;
    double spacing;
    Vec3 want;
};

TEST(LatticeRound, RoundsHalfwayUpAndDropsTheNormalPart) {
    const Vec3 x{1, 0, 0};
    const RoundCase cases[] = {
        {x, {0.5, 0, 0}, 1, {1, 0, 0}},       {x, {-0.5, 0, 0}, 1, {0, 0, 0}},
        {x, {-1.5, 0, 0}, 1, {-1, 0, 0}},     {x, {0, 0.5, 0}, 1, {0, 1, 0}},
        {x, {0, -0.5, 0}, 1, {0, 0, 0}},      {x, {0.5 - std::ldexp(1.0, -54), 0, 0}, 1, {1, 0, 0}},
        {x, {2.3, -0.7, 5}, 1, {2, -1, 0}},   {x, {2.3, -0.7, 5}, -1, {2, -1, 0}},
        {x, {0.5, 0.5, 0}, -1, {0, 0, 0}},    {{0, 1, 0}, {0.5, 0, 0}, 1, {0, 0, 0}},  // second axis is N x D
        {{0, 0, 0}, {7, 8, 9}, 2, {0, 0, 0}},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << "," << c.target.y << " s=" << c.spacing);
        expect_vec(lattice_round({0, 0, 0}, c.direction, {0, 0, 1}, c.target, c.spacing), c.want);
    }
    Vec3 nan = lattice_round({0, 0, 0}, x, {0, 0, 1}, {0.3, 0.2, 0}, 0);
    EXPECT_TRUE(std::isnan(nan.x) && std::isnan(nan.y) && std::isnan(nan.z));
    Vec3 huge = lattice_round({0, 0, 0}, x, {0, 0, 1}, {1e300, 0, 0}, 1e-300);
    EXPECT_TRUE(std::isinf(huge.x));
}

TEST(Constrain, FreeSlidingAndPinned) {
    quad::Level level;
    level.positions = {{0, 0, 0}};
    level.constraint_dirs = {{1, 0, 0}};
    const Vec3 q{3, 4, 5};
    for (std::int64_t code : {0, 3, -1}) {
        level.constraint_types = {code};
        expect_vec(constrain(level, 0, q), q);
    }
    level.constraint_types = {2};
    expect_vec(constrain(level, 0, q), {0, 0, 0});
    level.constraint_types = {1};
    expect_vec(constrain(level, 0, q), {3, 0, 0});
    level.constraint_dirs = {{2, 0, 0}};
    expect_vec(constrain(level, 0, q), {12, 0, 0});
    level.constraint_dirs = {{0, 0, 0}};
    expect_vec(constrain(level, 0, q), {0, 0, 0});
}

TEST(MatchTo, PicksTheClosestOfTheFourAndPrefersDOnTies) {
    const Vec3 up{0, 0, 1};
    const Vec3 d{1, 0, 0};  // n x d = (0, 1, 0)
    expect_vec(match_to({1, 0.2, 0}, d, up), d);
    expect_vec(match_to({-1, 0.2, 0}, d, up), {-1, -0.0, -0.0});
    expect_vec(match_to({0.2, 1, 0}, d, up), {0, 1, 0});
    expect_vec(match_to({0.2, -1, 0}, d, up), {-0.0, -1, -0.0});
    expect_vec(match_to({1, 1, 0}, d, up), d);  // |a| = |b| keeps the d pair
    expect_vec(match_to({-1, 1, 0}, d, up), {-1, -0.0, -0.0});
    expect_vec(match_to({0, 0, 1}, d, up), d);  // r perpendicular to d and n x d
    expect_vec(match_to({1, 2, 3}, {0, 0, 0}, up), {0, 0, 0});
}

}  // namespace
