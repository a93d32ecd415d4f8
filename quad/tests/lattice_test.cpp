// The lattice primitives and the 4-fold matching, with their worked examples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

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

// The sweep kernels round lattice coordinates with a multiplication by the
// spacing's reciprocal and divide only where that might miss; every lane width
// must give floor((t / s) + 0.5) exactly, each lane on its own, whatever the
// other lanes and the other coordinate hold.
TEST(LatticeRound, LanesRoundAsTheDivisionDoes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double below_half = 0.5 - std::ldexp(1.0, -54);
    const std::vector<double> spacings = {1,
                                          -1,
                                          0.1,
                                          0.3,
                                          0.01,
                                          3,
                                          1e-5,
                                          std::ldexp(1.0, -900),
                                          std::ldexp(1.0, -901),
                                          std::ldexp(1.0, 900),
                                          std::ldexp(1.0, 901),
                                          0,
                                          -0.0,
                                          inf,
                                          nan,
                                          1e-300,
                                          7e-3};
    std::vector<double> units = {0,
                                 -0.0,
                                 0.5,
                                 -0.5,
                                 -1.5,
                                 2.5,
                                 below_half,
                                 -below_half,
                                 0.25,
                                 1.75,
                                 -3.2,
                                 1e3 + 0.5,
                                 std::ldexp(1.0, 30) - 1,
                                 std::ldexp(1.0, 30),
                                 std::ldexp(1.0, 30) + 0.5,
                                 std::ldexp(1.0, 51) + 0.5,
                                 std::ldexp(1.0, 53),
                                 1e300,
                                 -1e300,
                                 inf,
                                 -inf,
                                 nan};
    // Coordinates a hair to either side of a half, where the reciprocal's
    // product and the quotient may round to different sides.
    quad::Rng rng(11);
    for (int k = 0; k < 200; ++k) {
        const double half = std::floor(rng.uniform() * 2000 - 1000) + 0.5;
        units.push_back(std::nextafter(half, inf));
        units.push_back(std::nextafter(half, -inf));
        units.push_back(half + (rng.uniform() - 0.5) * std::ldexp(1.0, -18));
    }
    // Quotients of 2^31 to 2^51, whose product with the reciprocal may land
    // a good part of a unit away from the quotient.
    for (int e = 31; e <= 51; ++e) {
        for (int k = 0; k < 20; ++k) {
            const double half = std::floor(std::ldexp(1.0 + rng.uniform(), e - 1)) + 0.5;
            units.insert(units.end(), {half, std::nextafter(half, inf), -half, half + std::ldexp(1.0, e - 54)});
        }
    }
    // Each coordinate as t = unit * spacing, and as the unit itself with any
    // spacing; the pairs taken so that every value meets every other and
    // every lane position.
    // Signed zeros among ordinary values, in vectors no lane of which is in
    // doubt: a zero quotient of either sign rounds to +0.
    std::vector<double> t_i, t_j, s;
    for (double zero : {0.0, -0.0}) {
        for (double spacing : {1.0, -1.0, 0.01}) {
            t_i.insert(t_i.end(), {zero, 0.3, zero, -0.7, zero, 2.2, zero, -1.1});
            t_j.insert(t_j.end(), {0.2, zero, zero, zero, -0.3, zero, 1.4, zero});
            s.insert(s.end(), 8, spacing);
        }
    }
    for (double spacing : spacings) {
        for (std::size_t a = 0; a < units.size(); ++a) {
            const double t = units[a] * spacing;
            const double other = units[(a * 7 + 3) % units.size()] * spacing;
            t_i.insert(t_i.end(), {t, other, units[a]});
            t_j.insert(t_j.end(), {other, t, -units[a]});
            s.insert(s.end(), {spacing, spacing, spacing});
        }
    }
    while (t_i.size() % 8 != 0) {
        t_i.push_back(1);
        t_j.push_back(1);
        s.push_back(1);
    }
    auto same = [](double got, double want) {
        return std::isnan(want) ? std::isnan(got) : std::memcmp(&got, &want, sizeof got) == 0;
    };
    for (int lanes : quad::detail::sweep_widths()) {
        SCOPED_TRACE(testing::Message() << lanes << " lanes");
        std::vector<double> i(t_i.size()), j(t_i.size());
        quad::detail::round_in_lanes(lanes, t_i.size(), t_i.data(), t_j.data(), s.data(), i.data(), j.data());
        for (std::size_t k = 0; k < t_i.size(); ++k) {
            const double want_i = std::floor((t_i[k] / s[k]) + 0.5);
            const double want_j = std::floor((t_j[k] / s[k]) + 0.5);
            ASSERT_TRUE(same(i[k], want_i) && same(j[k], want_j))
                << "t = (" << t_i[k] << ", " << t_j[k] << "), s = " << s[k] << ": got (" << i[k] << ", " << j[k]
                << "), want (" << want_i << ", " << want_j << ")";
        }
    }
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
