// The solvers are optimised (cached per-level quantities, restructured loops);
// their answers must stay byte-identical to the plain transcription kept in
// reference.cpp, and the whole answer to the one recorded before optimising.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "field.h"
#include "mesh.h"
#include "reference.h"

namespace {

using quad::Vec3;

std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

// Bit for bit, except that any NaN equals any NaN: IEEE 754 leaves open which
// operand's sign and payload a NaN result carries, and compilers may order the
// operands of + and * either way.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

bool identical(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i].x, b[i].x) || !same(a[i].y, b[i].y) || !same(a[i].z, b[i].z)) return false;
    }
    return true;
}

struct Case {
    const char* name;
    quadtest::Mesh mesh;
    std::vector<double> spacing;
    double scale;
    std::int32_t iterations;
    double weight;
};

quadtest::Mesh awkward() {
    quadtest::Mesh mesh = quadtest::cylinder(18, 9, 1.5, 0.4);
    quad::Rng rng(17);
    for (std::size_t v = 0; v < mesh.vertex_count(); ++v) {
        // normals that are not unit length, odd constraint codes, guides of any length
        for (int c = 0; c < 3; ++c) mesh.normals[3 * v + c] *= 0.7 + 0.6 * rng.uniform();
        mesh.types[v] = static_cast<std::int64_t>(rng.uniform() * 9) - 3;
        for (int c = 0; c < 3; ++c) mesh.constraint_dirs[3 * v + c] = rng.normal();
        for (int c = 0; c < 3; ++c) mesh.curvature_dirs[3 * v + c] = rng.normal();
        mesh.strengths[v] = rng.uniform();
    }
    mesh.add_edge(3, 3);
    mesh.add_edge(4, 5);
    mesh.add_edge(5, 4);
    return mesh;
}

quadtest::Mesh with_non_finite() {
    quadtest::Mesh mesh = quadtest::torus(14, 9, 3, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    mesh.positions[3 * 5] = nan;
    mesh.normals[3 * 20 + 1] = inf;
    mesh.areas[33] = 0;
    mesh.areas[34] = -1;
    mesh.strengths[40] = nan;
    mesh.curvature_dirs[3 * 41] = inf;
    return mesh;
}

// A torus with one hub vertex joined to 150 others, more than the vector lanes
// take at once.
quadtest::Mesh with_hub() {
    quadtest::Mesh mesh = quadtest::torus(20, 15, 3, 1);
    mesh.add_vertex({0, 0, 1.5}, {0, 0, 1}, 0.2);
    const std::int64_t hub = static_cast<std::int64_t>(mesh.vertex_count() - 1);
    for (std::int64_t v = 0; v < 150; ++v) mesh.add_edge(2 * v, hub);
    return mesh;
}

std::vector<double> ramp(std::size_t n, double low, double high) {
    std::vector<double> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = low + (high - low) * static_cast<double>(i) / static_cast<double>(n);
    return s;
}

TEST(Golden, OptimisedSolversMatchTheReferenceBitForBit) {
    quadtest::Mesh torus = quadtest::torus(40, 30, 3, 1);
    quadtest::Mesh grid = quadtest::grid(31, 23, 0.1);
    quadtest::Mesh odd = awkward();
    quadtest::Mesh bad = with_non_finite();
    quadtest::Mesh hub = with_hub();
    const Case cases[] = {
        {"torus", torus, {}, 0.2, 24, 0.3},
        {"torus_per_vertex_spacing", torus, ramp(torus.vertex_count(), 0.1, 0.4), 0.2, 7, 0.3},
        {"grid_no_guide", grid, {}, 0.35, 24, 0.0},
        {"grid_negative_scale", grid, {}, -0.3, 5, -1.0},
        {"grid_zero_scale", grid, {}, 0.0, 2, 0.3},
        {"awkward", odd, ramp(odd.vertex_count(), 0.2, 0.3), 0.25, 9, 2.0},
        {"no_sweeps", odd, {}, 0.25, 0, 0.3},
        {"non_finite", bad, {}, 0.3, 6, 0.3},
        {"hub", hub, ramp(hub.vertex_count(), 0.2, 0.6), 0.3, 6, 0.3},
    };
    for (int width : quad::detail::sweep_widths())
        for (bool keep_pairings : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                SCOPED_TRACE(width);
                SCOPED_TRACE(keep_pairings ? "pairings kept on every level" : "pairings kept where they fit");
                quad::detail::force_sweep_width(width);
                quad::detail::force_pairing_cache(keep_pairings);
                std::vector<quad::Level> levels = quad::hierarchy(quadtest::level0(c.mesh), 30, 16);
                auto fields = quad::solve_orientation(levels, c.iterations, c.weight, 5);
                auto expected_fields = quadref::solve_orientation(levels, c.iterations, c.weight, 5);
                ASSERT_EQ(fields.size(), expected_fields.size());
                for (std::size_t k = 0; k < fields.size(); ++k)
                    EXPECT_TRUE(identical(fields[k], expected_fields[k])) << k;
                quad::set_spacing(levels, c.spacing);
                auto x = quad::solve_positions(levels, fields, c.scale, c.iterations, 5);
                auto expected_x = quadref::solve_positions(levels, fields, c.scale, c.iterations, 5);
                EXPECT_TRUE(identical(x, expected_x));
            }
    quad::detail::force_sweep_width(0);
    quad::detail::force_pairing_cache(false);
}

// The tool renumbers its coarse levels and builds them with its own sorts; the
// plain hierarchy of the reference must still lead to the same level-0 fields.
TEST(Golden, PlainHierarchyGivesTheSameFields) {
    const quadtest::Mesh torus = quadtest::torus(40, 30, 3, 1);
    const quadtest::Mesh odd = awkward();
    const quadtest::Mesh bad = with_non_finite();
    const quadtest::Mesh hub = with_hub();
    const Case cases[] = {
        {"torus", torus, ramp(torus.vertex_count(), 0.1, 0.4), 0.2, 7, 0.3},
        {"awkward", odd, ramp(odd.vertex_count(), 0.2, 0.3), 0.25, 9, 2.0},
        {"non_finite", bad, {}, 0.3, 6, 0.3},
        {"hub", hub, ramp(hub.vertex_count(), 0.2, 0.6), 0.3, 6, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<quad::Level> levels = quad::hierarchy(quadtest::level0(c.mesh), 30, 16);
        std::vector<quad::Level> plain = quadref::hierarchy(quadtest::level0(c.mesh), 30, 16);
        ASSERT_EQ(levels.size(), plain.size());
        auto fields = quad::solve_orientation(levels, c.iterations, c.weight, 5);
        auto expected_fields = quadref::solve_orientation(plain, c.iterations, c.weight, 5);
        EXPECT_TRUE(identical(fields[0], expected_fields[0]));
        quad::set_spacing(levels, c.spacing);
        quadref::set_spacing(plain, c.spacing);
        EXPECT_TRUE(identical(quad::solve_positions(levels, fields, c.scale, c.iterations, 5),
                              quadref::solve_positions(plain, expected_fields, c.scale, c.iterations, 5)));
    }
}

// The answer bytes the transcription gives for `mesh` with one scale and its
// spacing array (empty: none), as the driver would write them.
std::string transcribed(const quadtest::Mesh& mesh, double scale, const std::vector<double>& spacing,
                        std::int32_t iterations, double weight, std::uint64_t seed) {
    std::vector<quad::Level> levels = quadref::hierarchy(quadtest::level0(mesh), 30, 16);
    auto fields = quadref::solve_orientation(levels, iterations, weight, seed);
    quadref::set_spacing(levels, spacing);
    auto x = quadref::solve_positions(levels, fields, scale, iterations, seed);
    std::string out = "ok levels=" + std::to_string(levels.size()) + "\n";
    out.append(reinterpret_cast<const char*>(fields[0].data()), fields[0].size() * sizeof(Vec3));
    out.append(reinterpret_cast<const char*>(x.data()), x.size() * sizeof(Vec3));
    return out;
}

// Where level 0 is also the coarsest level, both solvers draw its starting
// values in the request's vertex order, so the driver must not renumber it.
TEST(Golden, OneLevelRequestsAnswerAsTheTranscription) {
    // 40 vertices, a star with a short path among its leaves: the first
    // coarsening merges three pairs and is refused.
    quadtest::Mesh star;
    star.add_vertex({0, 0, 0}, {0, 0, 1}, 1);
    for (int i = 1; i < 40; ++i) {
        star.add_vertex({std::cos(i * 0.3), std::sin(i * 0.3), 0.01 * i}, {0, 0.1, 1}, 0.5);
        star.add_edge(0, i);
        if (i > 1 && i < 5) star.add_edge(i - 1, i);
    }
    // A path of four with a self-pair, a repeated and a reversed pair.
    quadtest::Mesh pairs;
    for (int i = 0; i < 4; ++i) pairs.add_vertex({0.4 * i, 0.1 * i * i, 0}, {0, 0, 1}, 0.2);
    for (std::int64_t e : {0, 1, 1, 2, 2, 3, 1, 1, 2, 3, 3, 2}) pairs.edges.push_back(e);
    const struct {
        const char* name;
        quadtest::Mesh mesh;
        std::vector<double> spacing;
        double scale;
    } cases[] = {
        {"grid_5x5", quadtest::grid(5, 5, 0.3), {}, 0.25},
        {"grid_4x4_zero_scale", quadtest::grid(4, 4, 0.3), {}, 0.0},
        {"self_and_repeated_pairs", pairs, {0.5, 0.6, 0.7, 0.8}, 0.5},
        {"refused_coarsening", star, {}, 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string header = "kelda-quad 1 field n=" + std::to_string(c.mesh.vertex_count()) +
                                   " m=" + std::to_string(c.mesh.edge_count()) + " scales=" + std::to_string(c.scale) +
                                   " spacing=" + (c.spacing.empty() ? "0" : "1") +
                                   " seed=3 orientation_iterations=6 position_iterations=6";
        std::vector<std::vector<double>> spacings;
        if (!c.spacing.empty()) spacings.push_back(c.spacing);
        const quadtest::Answer a = quadtest::serve(quadtest::request(header, c.mesh, spacings));
        ASSERT_EQ(a.status, 0);
        EXPECT_EQ(a.out.substr(0, 12), "ok levels=1\n");
        EXPECT_TRUE(a.out == transcribed(c.mesh, c.scale, c.spacing, 6, 0.3, 3));
    }
}

TEST(Golden, AnswerBytesAreTheRecordedOnes) {
    quadtest::Mesh mesh = quadtest::torus(60, 40, 3, 1.2);
    mesh.types[7] = 1;
    mesh.constraint_dirs[3 * 7 + 2] = 1;
    mesh.types[100] = 2;
    std::string header = "kelda-quad 1 field n=2400 m=" + std::to_string(mesh.edge_count()) +
                         " scales=0.15,0.4 spacing=0,1 seed=42 orientation_iterations=12 position_iterations=16";
    quadtest::Answer a = quadtest::serve(quadtest::request(header, mesh, {ramp(2400, 0.3, 0.5)}));
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(a.out.size(), 12 + 24 * 2400 * 3u);
    EXPECT_EQ(a.out.substr(0, 12), "ok levels=8\n");
    EXPECT_EQ(fnv1a(a.out), 0x6322a8f9ffe3b168ULL) << std::hex << fnv1a(a.out);
}

}  // namespace
