// The lattice primitives and the 4-fold matching, with their worked examples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "field.h"
#include "vec3.h"

namespace {

using quad::cross;
using quad::dot;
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

// The position sweeps estimate a rounding from frame coordinates kept from
// sweep to sweep; where they are sure of it, it must be the division's.
TEST(LatticeRound, FrameEstimatesAreSureOnlyOfTheDivisionsIntegers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Vec3 m, y, o, t;
        double s;
        bool plain;  // an ordinary point, away from halves: the estimate must be sure of it
    };
    std::vector<Case> cases;
    quad::Rng rng(5);
    auto unit = [&] {
        const Vec3 g{rng.normal(), rng.normal(), rng.normal()};
        const double l = std::sqrt(dot(g, g));
        return Vec3{g.x / l, g.y / l, g.z / l};
    };
    // Points whose quotients lie a given distance from a half (or from an
    // integer, for the plain ones), the whole picture moved far from the
    // origin: the estimate's error grows with the coordinates' size.
    const std::vector<double> offsets = {0,       1e-30,   0x1p-60, 0x1p-52, 0x1p-40, 0x1p-30, 0x1p-24,
                                         0x1p-22, 0x1p-21, 0x1p-20, 0x1p-19, 0x1p-16, 1e-3};
    for (double s : {1.0, 0.01, 7e-3, 3.0, 1e5, 1e-200}) {
        for (double far : {0.0, 1e3, 0x1p20, 0x1p23, 0x1p24, 0x1p26, 0x1p30, 0x1p40}) {
            for (double off : offsets) {
                for (int sign : {-1, 1}) {
                    for (bool half : {true, false}) {
                        const Vec3 n = unit();
                        const Vec3 o0 = unit();
                        const double d = dot(o0, n);
                        Vec3 o{o0.x - d * n.x, o0.y - d * n.y, o0.z - d * n.z};
                        const double lo = std::sqrt(dot(o, o));
                        o = {o.x / lo, o.y / lo, o.z / lo};
                        const Vec3 t = cross(n, o);
                        const Vec3 shift = unit();
                        const double k = std::floor(rng.uniform() * 8 - 4) + (half ? 0.5 : 0.0);
                        const double a = (k + sign * off) * s,
                                     b = (std::floor(rng.uniform() * 6 - 3) + (half ? 0.5 : 0.2)) * s;
                        const Vec3 y{far * s * shift.x + rng.uniform() * s, far * s * shift.y - rng.uniform() * s,
                                     far * s * shift.z};
                        const Vec3 m{y.x + a * o.x + b * t.x + 0.3 * s * n.x, y.y + a * o.y + b * t.y + 0.3 * s * n.y,
                                     y.z + a * o.z + b * t.z + 0.3 * s * n.z};
                        const bool plain = !half && off <= 0x1p-16 && far <= 0x1p23;
                        cases.push_back({m, y, o, t, s, plain});
                    }
                }
            }
        }
    }
    // Frames that are not unit, zero or not numbers, spacings no reciprocal
    // serves, and points that are not numbers or lie beyond any bound.
    const Vec3 m{1.3, -0.2, 0.5}, y{0.1, 0.4, -0.6}, o{0.6, 0.8, 0}, t{-0.8, 0.6, 0};
    for (const Vec3& frame : {Vec3{3, 4, 0}, Vec3{1e-3, 0, 0}, Vec3{0, 0, 0}, Vec3{1e300, 0, 0}, Vec3{nan, 0, 0},
                              Vec3{inf, 1, 0}, Vec3{0.6, 0.8, 0}}) {
        for (double s : {0.1, 0.0, -0.1, 1e-300, 1e300, inf, nan}) {
            cases.push_back({m, y, frame, t, s, false});
            cases.push_back({m, y, o, frame, s, false});
            for (const Vec3& p : {Vec3{nan, 0, 0}, Vec3{inf, 0, 0}, Vec3{-inf, 1, 2}, Vec3{1e308, -1e308, 0},
                                  Vec3{1e308, 0, 0}, Vec3{0x1p60, 1, 1}, Vec3{0, 0, 0}}) {
                cases.push_back({p, y, frame, t, s, false});
                cases.push_back({m, p, o, frame, s, false});
                cases.push_back({p, p, frame, frame, s, false});
                cases.push_back({p, Vec3{-p.x, -p.y, -p.z}, frame, frame, s, false});
            }
        }
    }
    while (cases.size() % 8 != 0) cases.push_back(cases.front());

    std::vector<Vec3> ms, ys, os, ts;
    std::vector<double> ss;
    for (const Case& c : cases) {
        ms.push_back(c.m);
        ys.push_back(c.y);
        os.push_back(c.o);
        ts.push_back(c.t);
        ss.push_back(c.s);
    }
    auto same = [](double got, double want) {
        return std::isnan(want) ? std::isnan(got) : std::memcmp(&got, &want, sizeof got) == 0;
    };
    for (int lanes : quad::detail::sweep_widths()) {
        SCOPED_TRACE(testing::Message() << lanes << " lanes");
        std::vector<double> i(cases.size()), j(cases.size());
        std::unique_ptr<bool[]> sure(new bool[cases.size()]);
        quad::detail::round_frames_in_lanes(lanes, cases.size(), ms.data(), ys.data(), os.data(), ts.data(), ss.data(),
                                            i.data(), j.data(), sure.get());
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Case& c = cases[k];
            const Vec3 d{c.m.x - c.y.x, c.m.y - c.y.y, c.m.z - c.y.z};
            const double want_i = std::floor((dot(d, c.o) / c.s) + 0.5);
            const double want_j = std::floor((dot(d, c.t) / c.s) + 0.5);
            if (c.plain) {
                EXPECT_TRUE(sure[k]) << "case " << k;
            }
            if (!sure[k]) continue;
            ASSERT_TRUE(same(i[k], want_i) && same(j[k], want_j))
                << "case " << k << ": got (" << i[k] << ", " << j[k] << "), want (" << want_i << ", " << want_j << ")";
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
