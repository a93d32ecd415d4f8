// The tool against the plain transcription (reference.cpp): every request of
// the table must get the same answer bytes from both, at every vector width
// this CPU has, with the position sweeps keeping their pairings where they fit
// or on every level, and with vertices numbered in 32 or 64 bits in the lanes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "field.h"
#include "mesh.h"
#include "reference.h"

namespace {

using quadtest::Mesh;

// The first byte at which two answers differ, or npos. Two NaNs count as the
// same value: which operand's sign and payload a NaN result carries is left
// open by IEEE 754 and moves with the compiler's order of the operands of + and
// *; every other bit counts.
std::size_t first_difference(const std::string& a, const std::string& b) {
    const std::size_t eol = std::min(a.find('\n'), b.find('\n'));
    if (eol == std::string::npos || a.compare(0, eol + 1, b, 0, eol + 1) != 0) return a == b ? std::string::npos : 0;
    const std::size_t end = std::min(a.size(), b.size());
    for (std::size_t at = eol + 1; at + 8 <= end; at += 8) {
        double x, y;
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        if (std::memcmp(&x, &y, 8) != 0 && !(std::isnan(x) && std::isnan(y))) return at;
    }
    return a.size() == b.size() ? std::string::npos : end;
}

// A star of 40 vertices whose first leaves also form a short path: the first
// coarsening merges only three pairs and is refused.
Mesh star_with_path() {
    Mesh mesh;
    mesh.add_vertex({0, 0, 0}, {0, 0, 1}, 1);
    for (int i = 1; i < 40; ++i) {
        mesh.add_vertex({std::cos(i * 0.3), std::sin(i * 0.3), 0.01 * i}, {0, 0.1, 1}, 0.5);
        mesh.add_edge(0, i);
        if (i > 1 && i < 5) mesh.add_edge(i - 1, i);
    }
    return mesh;
}

// A path of four with a self-pair, a repeated pair and a reversed one.
Mesh path_with_pairs() {
    Mesh mesh;
    for (int i = 0; i < 4; ++i) mesh.add_vertex({0.4 * i, 0.1 * i * i, 0}, {0, 0, 1}, 0.2);
    for (std::int64_t e : {0, 1, 1, 2, 2, 3, 1, 1, 2, 3, 3, 2}) mesh.edges.push_back(e);
    return mesh;
}

Mesh with_isolated(Mesh mesh, int count) {
    for (int i = 0; i < count; ++i) mesh.add_vertex({0.1 * i, -1.0, 0.5}, {0, 0.6, 0.8}, 0.05 * (i + 1));
    return mesh;
}

// Every constraint code from -2 to 3 in turn, with directions of every kind:
// tangent, along the normal (a sliding vertex that turns free on coarsening),
// not of unit length, zero.
Mesh with_every_code(Mesh mesh) {
    quad::Rng rng(11);
    for (std::size_t v = 0; v < mesh.vertex_count(); ++v) {
        mesh.types[v] = static_cast<std::int64_t>(v % 6) - 2;
        const double* n = &mesh.normals[3 * v];
        double* d = &mesh.constraint_dirs[3 * v];
        switch (v % 4) {
            case 0:
                for (int c = 0; c < 3; ++c) d[c] = n[c];
                break;
            case 1:
                d[0] = 0;
                d[1] = 0;
                d[2] = 0;
                break;
            default:
                for (int c = 0; c < 3; ++c) d[c] = rng.normal() * (v % 4 == 2 ? 1.0 : 3.0);
        }
    }
    return mesh;
}

// Normals that are not unit length, odd constraint codes, guides of any length,
// a self-pair, a repeated and a reversed pair.
Mesh awkward() {
    Mesh mesh = quadtest::cylinder(18, 9, 1.5, 0.4);
    quad::Rng rng(17);
    for (std::size_t v = 0; v < mesh.vertex_count(); ++v) {
        for (int c = 0; c < 3; ++c) mesh.normals[3 * v + c] *= 0.7 + 0.6 * rng.uniform();
        mesh.types[v] = static_cast<std::int64_t>(rng.uniform() * 9) - 3;
        for (int c = 0; c < 3; ++c) mesh.constraint_dirs[3 * v + c] = rng.normal();
        for (int c = 0; c < 3; ++c) mesh.curvature_dirs[3 * v + c] = rng.normal();
        mesh.strengths[v] = rng.uniform();
    }
    mesh.add_edge(3, 3);
    mesh.add_edge(4, 5);
    mesh.add_edge(5, 4);
    mesh.add_edge(4, 5);
    return mesh;
}

Mesh with_non_finite() {
    Mesh mesh = quadtest::torus(14, 9, 3, 1);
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
Mesh with_hub() {
    Mesh mesh = quadtest::torus(20, 15, 3, 1);
    mesh.add_vertex({0, 0, 1.5}, {0, 0, 1}, 0.2);
    const std::int64_t hub = static_cast<std::int64_t>(mesh.vertex_count() - 1);
    for (std::int64_t v = 0; v < 150; ++v) mesh.add_edge(2 * v, hub);
    return mesh;
}

// A flat grid whose orientation is held along x (codes 2 and 3 fix it), every
// other vertex pinned to its position: with the scale equal to the grid step,
// lattice coordinates fall exactly halfway between integers, where the
// rounding's order of operations decides the integer.
Mesh on_halfway_lattice() {
    Mesh mesh = quadtest::grid(9, 7, 0.5);
    for (std::size_t v = 0; v < mesh.vertex_count(); ++v) {
        mesh.types[v] = v % 2 == 0 ? 2 : 3;
        mesh.constraint_dirs[3 * v] = 1;
    }
    return mesh;
}

std::vector<double> ramp(std::size_t n, double low, double high) {
    std::vector<double> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = low + (high - low) * static_cast<double>(i) / static_cast<double>(n);
    return s;
}

struct Case {
    const char* name;
    Mesh mesh;
    std::string items;  // header items after n and m
    std::vector<std::vector<double>> spacings;
    std::size_t levels;  // the hierarchy's depth the case is there for
};

std::vector<Case> cases() {
    const Mesh grid5 = quadtest::grid(5, 5, 0.3);
    const Mesh pairs = path_with_pairs();
    const Mesh star = star_with_path();
    const Mesh grid6 = quadtest::grid(6, 6, 0.2);
    const Mesh grid10 = quadtest::grid(10, 10, 0.1);
    const Mesh torus = quadtest::torus(40, 30, 3, 1);
    const Mesh cylinder = quadtest::cylinder(24, 13, 1.2, 0.3);
    const Mesh codes = with_every_code(quadtest::torus(22, 14, 2, 0.7));
    const Mesh odd = awkward();
    const Mesh lonely = with_isolated(quadtest::torus(16, 12, 2, 0.5), 7);
    Mesh edgeless;
    for (int i = 0; i < 31; ++i) edgeless.add_vertex({0.1 * i, 0, 0}, {0, 0, 1}, 1);
    const std::size_t t = torus.vertex_count();
    return {
        // One level: the request's graph is the coarsest level.
        {"one_level_grid", grid5, "scales=0.25 spacing=0 seed=3", {}, 1},
        {"one_level_pairs", pairs, "scales=0.5 spacing=1 seed=7", {{0.5, 0.6, 0.7, 0.8}}, 1},
        {"one_level_codes", with_every_code(quadtest::grid(4, 5, 0.25)), "scales=0.2 spacing=0", {}, 1},
        {"one_level_isolated_zero_scale",
         with_isolated(quadtest::grid(4, 4, 0.3), 3),
         "scales=0,0.3 spacing=0,0",
         {},
         1},
        {"one_level_negative_scale", grid5, "scales=-0.3 spacing=0 curvature_weight=-1", {}, 1},
        {"refused_first_coarsening", star, "scales=0.4 spacing=0 seed=12", {}, 1},
        {"refused_edgeless", edgeless, "scales=0.4 spacing=1", {ramp(31, 0.2, 0.5)}, 1},
        // Two, three and many levels.
        {"two_levels", grid6, "scales=0.15 spacing=0 seed=2", {}, 2},
        {"two_levels_spacing", grid6, "scales=0.15 spacing=1 seed=2", {ramp(36, 0.1, 0.3)}, 2},
        {"three_levels", grid10, "scales=0.12 spacing=0 seed=4", {}, 3},
        {"many_levels", torus, "scales=0.2,0.35 spacing=0,1 seed=5", {ramp(t, 0.1, 0.4)}, 9},
        {"many_levels_seed_0", torus, "scales=0.3 spacing=0 seed=0", {}, 9},
        {"many_levels_seed_wrapping", torus, "scales=0.3 spacing=0 seed=-7919", {}, 9},
        {"many_levels_seed_large", torus, "scales=0.3 spacing=0 seed=123456789012", {}, 9},
        {"many_levels_zero_scale", torus, "scales=0 spacing=0 position_iterations=3", {}, 9},
        {"many_levels_negative_scale", torus, "scales=-0.25 spacing=0 seed=9", {}, 9},
        {"cylinder_no_guide", cylinder, "scales=0.35 spacing=0 curvature_weight=0", {}, 5},
        {"cylinder_strong_guide", cylinder, "scales=0.35 spacing=0 curvature_weight=2.5", {}, 5},
        {"every_constraint_code",
         codes,
         "scales=0.3,0.2 spacing=1,0 seed=8",
         {ramp(codes.vertex_count(), 0.25, 0.35)},
         5},
        {"awkward",
         odd,
         "scales=0.25 spacing=1 orientation_iterations=9 position_iterations=9 curvature_weight=2",
         {ramp(odd.vertex_count(), 0.2, 0.3)},
         5},
        {"isolated_vertices", lonely, "scales=0.2 spacing=nan", {ramp(lonely.vertex_count(), 0.15, 0.25)}, 5},
        {"non_finite", with_non_finite(), "scales=0.3 spacing=0 orientation_iterations=6 position_iterations=6", {}, 4},
        {"halfway_roundings", on_halfway_lattice(), "scales=0.5,1 spacing=0,1", {std::vector<double>(63, 0.5)}, 3},
        // Spacings whose lattice coordinates run to billions, or whose
        // reciprocals leave the normal range: the sweeps round by division there.
        {"extreme_scales",
         torus,
         "scales=1e-10,1e-300,1e300,0.3 spacing=0,0,0,1 position_iterations=4",
         {ramp(t, 1e-280, 2e-270)},
         9},
        {"hub",
         with_hub(),
         "scales=0.3 spacing=1 orientation_iterations=6 position_iterations=6",
         {ramp(301, 0.2, 0.6)},
         5},
        {"zero_iterations",
         torus,
         "scales=0.3 spacing=1 orientation_iterations=0 position_iterations=0",
         {ramp(t, 0.1, 0.4)},
         9},
        {"negative_iterations", odd, "scales=0.3 spacing=0 orientation_iterations=-2 position_iterations=-1", {}, 5},
        {"orientation_only", torus, "seed=6", {}, 9},
        {"empty", Mesh{}, "scales=1 spacing=0", {}, 1},
    };
}

TEST(Differential, ToolAndTranscriptionGiveTheSameBytes) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::string input = quadtest::request("kelda-quad 1 field n=" + std::to_string(c.mesh.vertex_count()) +
                                                        " m=" + std::to_string(c.mesh.edge_count()) + " " + c.items,
                                                    c.mesh, c.spacings);
        const quadtest::Answer expected = quadtest::run(input, quadref::serve);
        ASSERT_EQ(expected.status, 0) << expected.out;
        EXPECT_EQ(expected.out.substr(0, expected.out.find('\n')), "ok levels=" + std::to_string(c.levels));
        for (int width : quad::detail::sweep_widths()) {
            for (bool keep_pairings : {false, true}) {
                for (bool wide : {false, true}) {
                    // Steps of one group interleave the classes of these small
                    // levels the most; by default they are swept class by class,
                    // and one sweep after the other. Waves of three sweeps also
                    // end with one cut short where the sweeps are not a multiple.
                    const int step_groups = keep_pairings == wide ? 1 : 0;
                    const int waves = keep_pairings && wide ? 3 : 0;
                    // The portable forms of the hierarchy's AVX-512 steps, as
                    // a CPU without it takes them.
                    const bool portable = !keep_pairings && wide;
                    // Small levels laid out as large ones are for waves: the
                    // torus's coarse levels numbered in level 0's rows, lane
                    // groups formed in windows, steps of equal share.
                    const std::size_t waved = keep_pairings ? 256 : 0;
                    SCOPED_TRACE(
                        std::to_string(width) + " lanes" + (keep_pairings ? ", pairings kept on every level" : "") +
                        (wide ? ", 64-bit numbers" : "") + (step_groups == 1 ? ", steps of one group" : "") +
                        (waves != 0 ? ", waves of three sweeps" : "") + (portable ? ", portable hierarchy" : "") +
                        (waved != 0 ? ", laid out for waves from 256 vertices" : ""));
                    quad::detail::force_sweep_width(width);
                    quad::detail::force_pairing_cache(keep_pairings);
                    quad::detail::force_wide_numbers(wide);
                    quad::detail::force_step_groups(step_groups);
                    quad::detail::force_wave_sweeps(waves);
                    quad::detail::force_waved_vertices(waved);
                    quad::detail::force_portable_hierarchy(portable);
                    const quadtest::Answer got = quadtest::serve(input);
                    EXPECT_EQ(got.status, 0);
                    const std::size_t at = first_difference(got.out, expected.out);
                    EXPECT_EQ(at, std::string::npos)
                        << "answers differ from byte " << at << " of " << expected.out.size();
                }
            }
        }
    }
    quad::detail::force_sweep_width(0);
    quad::detail::force_pairing_cache(false);
    quad::detail::force_wide_numbers(false);
    quad::detail::force_step_groups(0);
    quad::detail::force_wave_sweeps(0);
    quad::detail::force_waved_vertices(0);
    quad::detail::force_portable_hierarchy(false);
}

}  // namespace
