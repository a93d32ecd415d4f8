// Properties the two fields must have on meshes built here: a flat grid (with
// a boundary), a closed torus and an open cylinder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "driver.h"
#include "field.h"
#include "mesh.h"

namespace {

using quad::Vec3;

// The sum is grouped as (x + y) + z, C++'s own left-to-right order, written out so the order of
// the roundings is plain.
double dot(const Vec3& a, const Vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
// cross(n, o) is o turned a quarter turn about the normal n: the second lattice axis, used by the
// checks below.
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Compares bytes rather than values, so 0 and −0 differ and only exact copies pass; this is used
// where a value must come through unchanged.
bool same_bits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Solved {
    // One orientation field per level, indexed [level][vertex].
    std::vector<quad::Level> levels;
    std::vector<std::vector<Vec3>> orientation;
};

// Builds the hierarchy with the library's own minimum size and level limit, then solves the
// orientation with 24 sweeps, a curvature weight of 0.3 and seed 1 unless a test says otherwise.
Solved solve(const quadtest::Mesh& mesh, std::int32_t iterations = 24, double weight = 0.3, std::uint64_t seed = 1) {
    Solved s;
    s.levels = quad::hierarchy(quadtest::level0(mesh), quad::min_vertices, quad::max_levels);
    s.orientation = quad::solve_orientation(s.levels, iterations, weight, seed);
    return s;
}

// Free vertices with unit normals: unit, tangent directions on every level.
void expect_unit_tangent(const Solved& s) {
    ASSERT_EQ(s.orientation.size(), s.levels.size());
    for (std::size_t k = 0; k < s.levels.size(); ++k) {
        const quad::Level& level = s.levels[k];
        ASSERT_EQ(s.orientation[k].size(), level.positions.size());
        for (std::size_t v = 0; v < level.positions.size(); ++v) {
            // Constrained vertices keep their given direction, which may be of any length or even
            // along the normal, so they are skipped here.
            if (level.constraint_types[v] != 0) continue;
            const Vec3& o = s.orientation[k][v];
            // The tolerance is 1e-12 on the squared length and 1e-9 on the component along the
            // normal.
            EXPECT_NEAR(dot(o, o), 1.0, 1e-12) << "level " << k << " vertex " << v;
            EXPECT_NEAR(dot(o, level.normals[v]), 0.0, 1e-9) << "level " << k << " vertex " << v;
        }
    }
}

// The final rounding puts each free vertex on the lattice point (through its
// estimate) nearest its own position: within half a cell along both axes, in
// the tangent plane.
void expect_near_own_lattice_point(const quad::Level& level, const std::vector<Vec3>& o, const std::vector<Vec3>& x,
                                   double scale) {
    ASSERT_EQ(x.size(), level.positions.size());
    for (std::size_t v = 0; v < x.size(); ++v) {
        if (level.constraint_types[v] != 0) continue;
        // A per-vertex spacing, when set, replaces the scale as the size of the cell.
        double s = level.vertex_spacing.empty() ? scale : level.vertex_spacing[v];
        Vec3 d = sub(x[v], level.positions[v]);
        Vec3 t = cross(level.normals[v], o[v]);
        // The offset is measured along o and along its quarter turn; each must be at most half a
        // cell, plus 1e-9 for roundings.
        EXPECT_LE(std::fabs(dot(d, o[v])), 0.5 * s + 1e-9) << v;
        EXPECT_LE(std::fabs(dot(d, t)), 0.5 * s + 1e-9) << v;
        EXPECT_NEAR(dot(d, level.normals[v]), 0.0, 1e-9) << v;
    }
}

TEST(Orientation, UnitTangentFieldsOnGridTorusAndCylinder) {
    for (const quadtest::Mesh& mesh :
         {quadtest::grid(17, 13, 0.5), quadtest::torus(32, 12, 4, 1), quadtest::cylinder(24, 10, 2, 0.5)}) {
        expect_unit_tangent(solve(mesh));
    }
}

TEST(Orientation, SmoothOnAFlatGrid) {
    quadtest::Mesh mesh = quadtest::grid(20, 20, 1.0);
    // With a curvature weight of 0, only agreement between neighbours shapes the field.
    Solved s = solve(mesh, 24, 0.0, 3);
    const auto& o = s.orientation[0];
    double worst = 1.0;
    for (std::size_t e = 0; e < mesh.edge_count(); ++e) {
        const Vec3& a = o[mesh.edges[2 * e]];
        const Vec3& b = o[mesh.edges[2 * e + 1]];
        Vec3 tb = cross({0, 0, 1}, b);
        // The larger of |a·b| and |a·(n×b)| scores how well b or b's quarter turn matches a. The
        // minimum over all edges is the worst edge, and 0.999 allows about 2.6 degrees of
        // disagreement.
        worst = std::min(worst, std::max(std::fabs(dot(a, b)), std::fabs(dot(a, tb))));
    }
    EXPECT_GT(worst, 0.999) << "neighbouring directions agree up to quarter turns";
}

TEST(Orientation, ConstrainedVerticesKeepTheirDirectionBitForBit) {
    quadtest::Mesh mesh = quadtest::torus(16, 8, 3, 1);
    const std::int64_t constrained[] = {0, 5, 40, 77};
    // The codes include values that are neither small nor positive (7 and −1), and the directions
    // are not unit length; with both 0 and 5 sweeps, all four must come back byte for byte.
    const std::int64_t codes[] = {1, 2, 7, -1};
    const Vec3 dirs[] = {{2, 0, 0}, {0.1, 0.2, 0.3}, {0, 0, 1}, {-1, 0.5, 0}};
    for (int i = 0; i < 4; ++i) {
        std::int64_t v = constrained[i];
        mesh.types[v] = codes[i];
        mesh.constraint_dirs[3 * v] = dirs[i].x;
        mesh.constraint_dirs[3 * v + 1] = dirs[i].y;
        mesh.constraint_dirs[3 * v + 2] = dirs[i].z;
    }
    for (std::int32_t iterations : {0, 5}) {
        Solved s = solve(mesh, iterations);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(same_bits(s.orientation[0][constrained[i]], dirs[i])) << i;
    }
}

TEST(Orientation, CurvatureGuideAlignsAnIsolatedVertex) {
    quadtest::Mesh mesh;
    mesh.add_vertex({0, 0, 0}, {0, 0, 1}, 1);
    mesh.add_vertex({1, 0, 0}, {0, 0, 1}, 1);
    mesh.add_vertex({5, 0, 0}, {0, 0, 1}, 1);  // no neighbours, in a class with some
    mesh.add_edge(0, 1);
    // Only vertex 2 has a guide and a strength: (0.6, 0.8, 0), which already has unit length.
    mesh.curvature_dirs = {0, 0, 0, 0, 0, 0, 0.6, 0.8, 0};
    mesh.strengths = {0, 0, 1};
    Solved on = solve(mesh, 3, 0.3);
    const Vec3& o = on.orientation[0][2];
    Vec3 guide{0.6, 0.8, 0};
    // Aligned means parallel to the guide or to its quarter turn, to within 1e-15.
    EXPECT_NEAR(std::max(std::fabs(dot(o, guide)), std::fabs(dot(o, cross({0, 0, 1}, guide)))), 1.0, 1e-15);
    Solved off = solve(mesh, 3, 0.0);
    Solved none = solve(mesh, 0, 0.0);
    // A weight of 0 must leave vertex 2 exactly where zero sweeps leave it, so neighbours alone
    // cannot move a vertex that has none.
    EXPECT_TRUE(same_bits(off.orientation[0][2], none.orientation[0][2])) << "without the guide it keeps its start";
}

TEST(Orientation, ParallelParentGetsTheFallback) {
    // Two vertices whose coarse direction lies along the normal (1, 0, 0) of vertex 0.
    std::vector<quad::Level> levels(2);
    quad::Level& fine = levels[0];
    fine.positions = {{0, 0, 0}};
    fine.normals = {{1, 0, 0}};
    fine.constraint_dirs = fine.curvature_dirs = {{0, 0, 0}};
    fine.areas = fine.curvature_strengths = {1};
    fine.constraint_types = {0};
    fine.parents = {0};
    quad::Level& coarse = levels[1];
    // The coarse level copies the fine one and then drops parents, since it is the last level. Its
    // code 1 fixes the direction (3, 0, 0), which is parallel to the fine vertex's normal.
    coarse = fine;
    coarse.parents.clear();
    coarse.constraint_types = {1};
    coarse.constraint_dirs = {{3, 0, 0}};
    // These levels are built by hand rather than by hierarchy(), so colour_level is run on each of
    // them here.
    for (auto& level : levels) quad::detail::colour_level(level);
    // With zero sweeps, the fine direction comes from its parent alone. The parent's direction has
    // no tangent part at the fine vertex, and the test expects 1/√3 ≈ 0.577 in each component.
    auto fields = quad::solve_orientation(levels, 0, 0.3, 0);
    const double third = 1.0 / std::sqrt(3.0);
    EXPECT_NEAR(fields[0][0].x, third, 1e-15);
    EXPECT_NEAR(fields[0][0].y, third, 1e-15);
    EXPECT_NEAR(fields[0][0].z, third, 1e-15);
}

TEST(Positions, OnTheLatticeNearEachVertexForEveryMesh) {
    for (const quadtest::Mesh& mesh :
         {quadtest::grid(17, 13, 0.5), quadtest::torus(32, 12, 4, 1), quadtest::cylinder(24, 10, 2, 0.5)}) {
        Solved s = solve(mesh);
        // An empty spacing leaves no per-vertex spacing on any level, so the scale sets every
        // cell.
        quad::set_spacing(s.levels, {});
        for (double scale : {0.4, 1.3}) {
            auto x = quad::solve_positions(s.levels, s.orientation, scale, 24, 1);
            expect_near_own_lattice_point(s.levels[0], s.orientation[0], x, scale);
        }
    }
}

TEST(Positions, NeighboursShareOneLatticeOnAFlatGrid) {
    quadtest::Mesh mesh = quadtest::grid(24, 24, 0.25);
    Solved s = solve(mesh, 24, 0.0, 9);
    quad::set_spacing(s.levels, {});
    const double scale = 1.0;
    auto x = quad::solve_positions(s.levels, s.orientation, scale, 24, 9);
    std::size_t aligned = 0;
    for (std::size_t e = 0; e < mesh.edge_count(); ++e) {
        std::int64_t v = mesh.edges[2 * e], w = mesh.edges[2 * e + 1];
        Vec3 d = sub(x[v], x[w]);
        const Vec3& o = s.orientation[0][v];
        Vec3 t = cross({0, 0, 1}, o);
        // The edge's offset is expressed in cells along v's two axes; both coordinates must lie
        // within 0.05 of an integer for more than 95% of the edges.
        double i = dot(d, o) / scale, j = dot(d, t) / scale;
        if (std::fabs(i - std::round(i)) < 0.05 && std::fabs(j - std::round(j)) < 0.05) ++aligned;
    }
    EXPECT_GT(static_cast<double>(aligned), 0.95 * static_cast<double>(mesh.edge_count()));
}

TEST(Positions, PinnedAndSlidingVerticesHonourTheirConstraints) {
    quadtest::Mesh mesh = quadtest::cylinder(20, 8, 2, 0.5);
    const std::int64_t pinned = 33, sliding = 71;
    mesh.types[pinned] = 2;
    mesh.types[sliding] = 1;
    // The direction (0, 0, 1) lets the sliding vertex move only in z, so its x and y must stay
    // exactly as they were.
    mesh.constraint_dirs[3 * sliding + 2] = 1;  // along the cylinder's axis
    Solved s = solve(mesh);
    quad::set_spacing(s.levels, {});
    for (std::int32_t iterations : {0, 24}) {
        auto x = quad::solve_positions(s.levels, s.orientation, 0.6, iterations, 4);
        EXPECT_TRUE(same_bits(x[pinned], s.levels[0].positions[pinned]));
        EXPECT_EQ(x[sliding].x, s.levels[0].positions[sliding].x);
        EXPECT_EQ(x[sliding].y, s.levels[0].positions[sliding].y);
    }
}

TEST(Positions, PerVertexSpacingSetsEachVertexsCell) {
    quadtest::Mesh mesh = quadtest::torus(32, 12, 4, 1);
    Solved s = solve(mesh);
    std::vector<double> spacing(mesh.vertex_count());
    for (std::size_t v = 0; v < spacing.size(); ++v) spacing[v] = v < spacing.size() / 2 ? 0.3 : 0.9;
    quad::set_spacing(s.levels, spacing);
    for (const auto& level : s.levels) ASSERT_EQ(level.vertex_spacing.size(), level.positions.size());
    // The scale 5.0 is passed as well, but the per-vertex 0.3 and 0.9 set each half-cell bound,
    // because expect_near_own_lattice_point prefers vertex_spacing.
    auto x = quad::solve_positions(s.levels, s.orientation, 5.0, 24, 2);
    expect_near_own_lattice_point(s.levels[0], s.orientation[0], x, 5.0);
    quad::set_spacing(s.levels, {});
    for (const auto& level : s.levels) ASSERT_TRUE(level.vertex_spacing.empty());
}

TEST(Positions, WithoutSweepsTheJitteredStartStays) {
    quadtest::Mesh mesh = quadtest::grid(5, 5, 1.0);  // one level
    Solved s = solve(mesh);
    ASSERT_EQ(s.levels.size(), 1u);
    quad::set_spacing(s.levels, {});
    auto x = quad::solve_positions(s.levels, s.orientation, 2.0, 0, 11);
    // A negative sweep count must behave like zero, to the bit.
    auto same = quad::solve_positions(s.levels, s.orientation, 2.0, -3, 11);
    auto half = quad::solve_positions(s.levels, s.orientation, 1.0, 0, 11);
    for (std::size_t v = 0; v < x.size(); ++v) {
        Vec3 d = sub(x[v], s.levels[0].positions[v]);
        // With scale 2 and no sweeps, each offset lies in [−0.5, 0.5) along x and y and stays 0 in
        // z, in the grid's plane.
        EXPECT_GE(d.x, -0.5);
        EXPECT_LT(d.x, 0.5);
        EXPECT_GE(d.y, -0.5);
        EXPECT_LT(d.y, 0.5);
        EXPECT_EQ(d.z, 0.0);
        EXPECT_TRUE(same_bits(x[v], same[v]));
        Vec3 dh = sub(half[v], s.levels[0].positions[v]);
        // Halving the scale halves every offset, so the jitter is one set of draws multiplied by
        // the scale.
        EXPECT_NEAR(dh.x * 2, d.x, 1e-12) << "all scales start from the same draws";
    }
}

TEST(Positions, ZeroScaleGivesNanExceptForIsolatedVertices) {
    quadtest::Mesh mesh = quadtest::grid(3, 3, 1.0);
    mesh.add_vertex({9, 9, 0}, {0, 0, 1}, 1);
    Solved s = solve(mesh);
    quad::set_spacing(s.levels, {});
    // At scale 0, every vertex with neighbours gets NaN, while the isolated vertex at (9, 9, 0)
    // keeps its position bit for bit.
    auto x = quad::solve_positions(s.levels, s.orientation, 0.0, 1, 0);
    for (std::size_t v = 0; v + 1 < x.size(); ++v) EXPECT_TRUE(std::isnan(x[v].x)) << v;
    EXPECT_TRUE(same_bits(x.back(), Vec3{9, 9, 0}));
}

TEST(Positions, EmptyLevelGivesEmptyFields) {
    Solved s = solve(quadtest::Mesh{});
    // Even an empty mesh yields one level, with an empty field, and solve_positions then returns
    // no positions.
    ASSERT_EQ(s.orientation.size(), 1u);
    EXPECT_TRUE(s.orientation[0].empty());
    quad::set_spacing(s.levels, {});
    EXPECT_TRUE(quad::solve_positions(s.levels, s.orientation, 1.0, 24, 0).empty());
}

}  // namespace
