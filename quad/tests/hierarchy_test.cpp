// Colouring of small graphs and the coarsening rules of the hierarchy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "driver.h"
#include "field.h"
#include "lanes.h"
#include "mesh.h"
#include "reference.h"

namespace {

using Edges = std::vector<std::pair<std::int64_t, std::int64_t>>;
using Ints = std::vector<std::int64_t>;

quad::Level graph(std::size_t n, Edges edges) {
    quad::Level level;
    for (std::size_t i = 0; i < n; ++i) {
        level.positions.push_back({static_cast<double>(i), 0, 0});
        level.normals.push_back({0, 0, 1});
        level.constraint_dirs.push_back({0, 0, 0});
        level.curvature_dirs.push_back({0, 0, 0});
        level.areas.push_back(1);
        level.curvature_strengths.push_back(0);
        level.constraint_types.push_back(0);
    }
    level.edges = std::move(edges);
    return level;
}

// The first coarsening of `level` gives the transcription's parents and coarse
// edges.
void expect_coarsened_as_transcribed(quad::Level& level) {
    std::vector<quadref::Level> reference = quadref::hierarchy(quadref::level0_of(level), 30, 2);
    ASSERT_EQ(reference.size(), 2u);
    quad::Level coarse;
    quad::detail::coarsen(level, coarse);
    EXPECT_EQ(level.parents, reference[0].parents);
    EXPECT_EQ(coarse.edges, reference[1].edges);
}

std::vector<Ints> colours_of(std::size_t n, Edges edges) {
    quad::Level level = graph(n, std::move(edges));
    quad::detail::colour_level(level);
    std::vector<Ints> classes;
    for (const auto& c : level.colours) {
        classes.push_back(c.vertices);
        EXPECT_EQ(c.offsets.size(), c.vertices.size() + 1);
        EXPECT_EQ(c.offsets.back(), static_cast<std::int64_t>(c.neighbours.size()));
    }
    return classes;
}

TEST(Colouring, SmallGraphs) {
    EXPECT_EQ(colours_of(0, {}), (std::vector<Ints>{}));
    EXPECT_EQ(colours_of(3, {{0, 1}, {1, 2}}), (std::vector<Ints>{{0, 2}, {1}}));
    EXPECT_EQ(colours_of(3, {{0, 1}, {1, 2}, {0, 2}}), (std::vector<Ints>{{0}, {1}, {2}}));
    EXPECT_EQ(colours_of(4, {{0, 2}, {1, 3}, {2, 3}}), (std::vector<Ints>{{0, 1}, {2}, {3}})) << "greedy by index";
    EXPECT_EQ(colours_of(4, {{0, 3}, {1, 3}, {2, 3}}), (std::vector<Ints>{{0, 1, 2}, {3}}));
    EXPECT_EQ(colours_of(4, {{0, 1}, {0, 2}, {0, 3}}), (std::vector<Ints>{{0}, {1, 2, 3}}));
}

TEST(Colouring, NeighbourListsFollowEdgeOrderFirstEndsFirst) {
    quad::Level path = graph(3, {{0, 1}, {1, 2}});
    quad::detail::colour_level(path);
    EXPECT_EQ(path.colours[0].offsets, (Ints{0, 1, 2}));
    EXPECT_EQ(path.colours[0].neighbours, (Ints{1, 1}));
    EXPECT_EQ(path.colours[1].offsets, (Ints{0, 2}));
    EXPECT_EQ(path.colours[1].neighbours, (Ints{2, 0}));

    quad::Level triangle = graph(3, {{0, 1}, {1, 2}, {0, 2}});
    quad::detail::colour_level(triangle);
    EXPECT_EQ(triangle.colours[0].neighbours, (Ints{1, 2}));
    EXPECT_EQ(triangle.colours[1].neighbours, (Ints{2, 0}));
    EXPECT_EQ(triangle.colours[2].neighbours, (Ints{1, 0}));
}

TEST(Colouring, SelfPairsRepeatsAndNoEdges) {
    quad::Level self = graph(3, {{2, 2}});
    quad::detail::colour_level(self);
    ASSERT_EQ(self.colours.size(), 1u);
    EXPECT_EQ(self.colours[0].vertices, (Ints{0, 1, 2}));
    EXPECT_EQ(self.colours[0].offsets, (Ints{0, 0, 0, 2}));
    EXPECT_EQ(self.colours[0].neighbours, (Ints{2, 2}));

    for (Edges edges : {Edges{{0, 1}, {0, 1}}, Edges{{0, 1}, {1, 0}}}) {
        quad::Level twice = graph(2, edges);
        quad::detail::colour_level(twice);
        ASSERT_EQ(twice.colours.size(), 2u);
        EXPECT_EQ(twice.colours[0].neighbours, (Ints{1, 1}));
        EXPECT_EQ(twice.colours[1].neighbours, (Ints{0, 0}));
    }

    quad::Level lonely = graph(4, {});
    quad::detail::colour_level(lonely);
    ASSERT_EQ(lonely.colours.size(), 1u);
    EXPECT_EQ(lonely.colours[0].vertices, (Ints{0, 1, 2, 3}));
    EXPECT_EQ(lonely.colours[0].offsets, (Ints{0, 0, 0, 0, 0}));
    EXPECT_TRUE(lonely.colours[0].neighbours.empty());
}

TEST(Hierarchy, SmallOrEdgelessGraphsStayOneColouredLevel) {
    auto small = quad::hierarchy(graph(30, {{0, 1}, {2, 3}}), quad::min_vertices, quad::max_levels);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_TRUE(small[0].parents.empty());
    EXPECT_EQ(small[0].colours.size(), 2u);

    auto edgeless = quad::hierarchy(graph(31, {}), quad::min_vertices, quad::max_levels);
    ASSERT_EQ(edgeless.size(), 1u);
    EXPECT_TRUE(edgeless[0].parents.empty());
    EXPECT_EQ(edgeless[0].colours.size(), 1u);

    auto empty = quad::hierarchy(graph(0, {}), quad::min_vertices, quad::max_levels);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].colours.empty());
}

TEST(Hierarchy, AcceptanceRatioIs085) {
    auto pairs = [](int k) {
        Edges edges;
        for (int i = 0; i < k; ++i) edges.push_back({2 * i, 2 * i + 1});
        return edges;
    };
    auto accepted = quad::hierarchy(graph(40, pairs(6)), quad::min_vertices, quad::max_levels);  // 40 -> 34
    ASSERT_EQ(accepted.size(), 2u);
    EXPECT_EQ(accepted[1].positions.size(), 34u);
    EXPECT_EQ(accepted[0].parents.size(), 40u);
    EXPECT_TRUE(accepted[1].parents.empty()) << "its own coarsening (34 -> 34) was rejected";

    auto rejected = quad::hierarchy(graph(40, pairs(5)), quad::min_vertices, quad::max_levels);  // 40 -> 35
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_TRUE(rejected[0].parents.empty());
}

TEST(Hierarchy, StopsAtTheLevelLimit) {
    Edges path;
    for (int i = 0; i + 1 < 64; ++i) path.push_back({i, i + 1});
    auto levels = quad::hierarchy(graph(64, path), 1, 4);
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_EQ(levels[3].positions.size(), 8u);
    EXPECT_TRUE(levels[3].parents.empty());
    for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_FALSE(levels[i].colours.empty());
}

TEST(Coarsen, EqualScoresMatchTheLowerEdgeFirstAndSinglesComeLast) {
    quad::Level fine = graph(3, {{1, 2}, {0, 1}, {0, 2}});
    quad::Level coarse;
    quad::detail::coarsen(fine, coarse);
    EXPECT_EQ(fine.parents, (Ints{1, 0, 0}));
    ASSERT_EQ(coarse.positions.size(), 2u);
    EXPECT_EQ(coarse.positions[0].x, 1.5);
    EXPECT_EQ(coarse.areas[0], 2.0);
    EXPECT_EQ(coarse.edges, (Edges{{0, 1}}));
}

TEST(Coarsen, ScoresPreferSimilarNormalsAndAreas) {
    quad::Level fine = graph(4, {{0, 1}, {1, 2}, {2, 3}});
    fine.areas = {1, 4, 4, 1};  // edge (1, 2) has ratio 1, the others 4
    quad::Level coarse;
    quad::detail::coarsen(fine, coarse);
    EXPECT_EQ(fine.parents, (Ints{1, 0, 0, 2}));
}

TEST(Coarsen, DuplicateAndInnerEdgesCollapse) {
    quad::Level fine = graph(4, {{0, 1}, {1, 2}, {2, 1}, {2, 3}, {3, 0}, {0, 1}});
    quad::Level coarse;
    quad::detail::coarsen(fine, coarse);
    EXPECT_EQ(fine.parents, (Ints{0, 0, 1, 1}));
    EXPECT_EQ(coarse.edges, (Edges{{0, 1}}));
}

TEST(Coarsen, ConstraintsAndCurvatureComeFromOneChild) {
    quad::Level fine = graph(8, {{0, 1}, {2, 3}, {4, 5}, {6, 7}});
    fine.constraint_types = {1, 2, 1, 0, 2, -5, -3, -4};
    fine.constraint_dirs = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 2}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    fine.curvature_strengths = {1, 1, 2, 0.5, 0, 0, std::nan(""), 3};
    fine.curvature_dirs = {{1, 0, 0}, {0, 2, 0}, {3, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    quad::Level coarse;
    quad::detail::coarsen(fine, coarse);
    ASSERT_EQ(coarse.positions.size(), 4u);
    EXPECT_EQ(coarse.constraint_types, (Ints{2, 0, 2, 0}));
    // type 2 wins over type 1; a sliding direction along the normal makes the vertex free;
    // a pinned one keeps its type with a zero direction.
    EXPECT_EQ(coarse.constraint_dirs[0].y, 1.0);
    EXPECT_EQ(coarse.constraint_dirs[1].z, 0.0);
    EXPECT_EQ(coarse.constraint_dirs[2].z, 0.0);
    // equal strengths: the larger index wins; the direction is normalised.
    EXPECT_EQ(coarse.curvature_dirs[0].y, 1.0);
    EXPECT_EQ(coarse.curvature_strengths[0], 1.0);
    EXPECT_EQ(coarse.curvature_dirs[1].x, 1.0);
    EXPECT_EQ(coarse.curvature_strengths[1], 2.0);
    EXPECT_TRUE(std::isnan(coarse.curvature_strengths[3])) << "NaN strengths sort last";
}

TEST(Coarsen, ZeroAreasGiveZeroPositionAndNormal) {
    quad::Level fine = graph(2, {{0, 1}});
    fine.areas = {0, 0};
    quad::Level coarse;
    quad::detail::coarsen(fine, coarse);
    EXPECT_EQ(coarse.positions[0].x, 0.0);
    EXPECT_EQ(coarse.normals[0].z, 0.0);
}

TEST(Coarsen, NanScoresAreOrderedLast) {
    quad::Level fine = graph(4, {{0, 1}, {1, 2}, {2, 3}});
    fine.areas = {0, 0, 1, 1};
    fine.normals = {{0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}};  // edge 0 scores 0/0
    quad::Level coarse;
    quad::detail::coarsen(fine, coarse);
    EXPECT_EQ(fine.parents, (Ints{1, 1, 0, 0}));
}

// The edge order of a level with tens or hundreds of thousands of edges, sorted
// in several passes (past 2^18 edges by their distinct scores where those are
// few, else dealt into buckets of about equal counts), gives the
// transcription's matching: scores all different, scores in a few clumps of
// many equal values, and NaN scores among them.
TEST(Coarsen, LargeLevelsMatchTheTranscription) {
    for (const auto& [n, clumps] :
         {std::pair<std::size_t, int>{20000, 0}, {20000, 3}, {20000, 50}, {100000, 0}, {100000, 3}, {100000, 50}}) {
        SCOPED_TRACE(std::to_string(n) + " vertices, " + std::to_string(clumps) + " clumps");
        quad::Rng rng(static_cast<std::uint64_t>(clumps) + n);
        auto pick = [&](std::size_t count) { return static_cast<std::size_t>(rng.next() % count); };
        Edges edges;
        for (std::size_t i = 0; i < 3 * n; ++i) edges.emplace_back(pick(n), pick(n));
        quad::Level level = graph(n, edges);
        for (std::size_t v = 0; v < n; ++v) {
            if (clumps == 0) {
                level.normals[v] = {rng.normal(), rng.normal(), rng.normal()};
                level.areas[v] = rng.uniform();
            } else {
                const double turn = static_cast<double>(pick(static_cast<std::size_t>(clumps)));
                level.normals[v] = {std::cos(turn), std::sin(turn), 0.5};
                level.areas[v] = 1.0 + static_cast<double>(pick(2));
            }
        }
        // Zero areas and orthogonal normals: the edge 0 -> 1 scores NaN.
        level.areas[0] = level.areas[1] = 0;
        level.normals[0] = {0, 0, 1};
        level.normals[1] = {1, 0, 0};
        edges.emplace_back(0, 1);
        level.edges = edges;

        expect_coarsened_as_transcribed(level);
    }
}

// Coarse vertices whose children meet many others, some of them more than
// once: two hubs joined to every vertex, on a ring whose edges come twice.
TEST(Coarsen, CrowdedCoarseVerticesKeepEachCoarseEdgeOnce) {
    constexpr std::int64_t n = 200;
    Edges edges;
    for (std::int64_t v = 2; v < n; ++v) {
        edges.emplace_back(0, v);
        edges.emplace_back(v, 1);
        edges.emplace_back(v, v + 1 < n ? v + 1 : 2);
        edges.emplace_back(v + 1 < n ? v + 1 : 2, v);
    }
    quad::Level level = graph(n, edges);
    expect_coarsened_as_transcribed(level);
}

TEST(SetSpacing, AreaWeightedMeansDownTheLevels) {
    std::vector<quad::Level> levels = quad::hierarchy(graph(2, {{0, 1}}), 1, 16);
    ASSERT_EQ(levels.size(), 2u);
    levels[0].areas = {1, 3};
    levels[1].areas = {4};
    quad::set_spacing(levels, {1, 3});
    EXPECT_EQ(levels[1].vertex_spacing, (std::vector<double>{2.5}));
    levels[0].areas = {0, 0};
    levels[1].areas = {0};
    quad::set_spacing(levels, {1, 3});
    EXPECT_EQ(levels[1].vertex_spacing, (std::vector<double>{0.0}));
    quad::set_spacing(levels, {});
    EXPECT_TRUE(levels[0].vertex_spacing.empty());
    EXPECT_TRUE(levels[1].vertex_spacing.empty());
}

TEST(Hierarchy, LevelInvariantsOnATorus) {
    quadtest::Mesh mesh = quadtest::torus(24, 16, 3, 1);
    auto levels = quad::hierarchy(quadtest::level0(mesh), quad::min_vertices, quad::max_levels);
    ASSERT_GT(levels.size(), 2u);
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const quad::Level& level = levels[k];
        const std::size_t n = level.positions.size();
        std::vector<int> seen(n, 0);
        for (const quad::Colour& c : level.colours) {
            ASSERT_FALSE(c.vertices.empty());
            for (std::size_t i = 0; i < c.vertices.size(); ++i) {
                seen[c.vertices[i]] += 1;
                for (std::int64_t e = c.offsets[i]; e < c.offsets[i + 1]; ++e) {
                    std::int64_t w = c.neighbours[e];
                    EXPECT_FALSE(std::binary_search(c.vertices.begin(), c.vertices.end(), w))
                        << "neighbours share a class";
                }
            }
        }
        for (int s : seen) ASSERT_EQ(s, 1);
        if (k > 0) {
            EXPECT_LE(static_cast<double>(n), 0.85 * static_cast<double>(levels[k - 1].positions.size()));
        }
        if (k + 1 < levels.size()) {
            ASSERT_EQ(level.parents.size(), n);
            std::vector<int> children(levels[k + 1].positions.size(), 0);
            for (std::int64_t p : level.parents) children[p] += 1;
            for (int c : children) EXPECT_TRUE(c == 1 || c == 2);
        } else {
            EXPECT_TRUE(level.parents.empty());
        }
    }
}

}  // namespace

namespace {

bool same_bits(const quad::Vec3& a, const quad::Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Grouping a level's classes moves every vertex-indexed list, the neighbour
// lists and the parents consistently, and no solver answer changes.
TEST(GroupClasses, EachClassIsOneRunAndTheFieldsStayTheSame) {
    quadtest::Mesh mesh = quadtest::torus(24, 16, 3, 1);
    mesh.types[5] = 1;
    mesh.constraint_dirs[3 * 5] = 1;
    std::vector<double> spacing(mesh.vertex_count());
    for (std::size_t i = 0; i < spacing.size(); ++i) spacing[i] = 0.2 + 0.01 * static_cast<double>(i % 7);

    std::vector<quad::Level> plain = quad::hierarchy(quadtest::level0(mesh), quad::min_vertices, quad::max_levels);
    std::vector<quad::Level> grouped = quad::hierarchy(quadtest::level0(mesh), quad::min_vertices, quad::max_levels);
    const Ints to_new = quad::group_classes(grouped, 0);

    const quad::Level& level = grouped[0];
    std::int64_t next = 0;
    for (const quad::Colour& c : level.colours) {
        for (std::int64_t v : c.vertices) EXPECT_EQ(v, next++);
    }
    for (std::size_t i = 0; i < to_new.size(); ++i) {
        const std::size_t j = static_cast<std::size_t>(to_new[i]);
        EXPECT_TRUE(same_bits(level.positions[j], plain[0].positions[i]));
        EXPECT_EQ(level.constraint_types[j], plain[0].constraint_types[i]);
        EXPECT_EQ(level.parents[j], plain[0].parents[i]);
    }
    for (std::size_t c = 0; c < level.colours.size(); ++c) {
        ASSERT_EQ(level.colours[c].neighbours.size(), plain[0].colours[c].neighbours.size());
        for (std::size_t e = 0; e < level.colours[c].neighbours.size(); ++e) {
            EXPECT_EQ(level.colours[c].neighbours[e], to_new[plain[0].colours[c].neighbours[e]]);
        }
    }

    auto fields = quad::solve_orientation(plain, 9, 0.3, 5);
    auto grouped_fields = quad::solve_orientation(grouped, 9, 0.3, 5);
    std::vector<double> grouped_spacing(spacing.size());
    for (std::size_t i = 0; i < spacing.size(); ++i) grouped_spacing[to_new[i]] = spacing[i];
    quad::set_spacing(plain, spacing);
    quad::set_spacing(grouped, grouped_spacing);
    auto x = quad::solve_positions(plain, fields, 0.25, 9, 5);
    auto grouped_x = quad::solve_positions(grouped, grouped_fields, 0.25, 9, 5);
    for (std::size_t i = 0; i < to_new.size(); ++i) {
        const std::size_t j = static_cast<std::size_t>(to_new[i]);
        EXPECT_TRUE(same_bits(grouped_fields[0][j], fields[0][i])) << i;
        EXPECT_TRUE(same_bits(grouped_x[j], x[i])) << i;
    }
}

// The top level's starting values are drawn in vertex order, so its numbering
// stays, also when level 0 is the only level.
TEST(GroupClasses, TheTopLevelKeepsItsNumbering) {
    std::vector<quad::Level> levels =
        quad::hierarchy(quadtest::level0(quadtest::grid(5, 5, 0.3)), quad::min_vertices, quad::max_levels);
    ASSERT_EQ(levels.size(), 1u);
    const std::vector<quad::Colour> colours = levels[0].colours;
    const Ints to_new = quad::group_classes(levels, 0);
    for (std::size_t i = 0; i < to_new.size(); ++i) EXPECT_EQ(to_new[i], static_cast<std::int64_t>(i));
    for (std::size_t c = 0; c < colours.size(); ++c) {
        EXPECT_EQ(levels[0].colours[c].vertices, colours[c].vertices);
        EXPECT_EQ(levels[0].colours[c].neighbours, colours[c].neighbours);
    }
}

}  // namespace

namespace {

// The mesh's levels laid out for `width` lanes, in steps of `groups` groups and
// waves of `sweeps` sweeps, those of `waved` vertices or more as levels that
// may go in waves are (0: the defaults).
std::vector<quad::Level> planned_levels(const quadtest::Mesh& mesh, int width, int groups, int sweeps,
                                        std::size_t waved = 0) {
    quad::detail::force_sweep_width(width);
    quad::detail::force_step_groups(groups);
    quad::detail::force_wave_sweeps(sweeps);
    quad::detail::force_waved_vertices(waved);
    std::vector<quad::Level> levels = quad::hierarchy(quadtest::level0(mesh), quad::min_vertices, quad::max_levels);
    quad::plan_sweeps(levels, false);
    quad::detail::force_sweep_width(0);
    quad::detail::force_step_groups(0);
    quad::detail::force_wave_sweeps(0);
    quad::detail::force_waved_vertices(0);
    return levels;
}

// Between level 0 and the top, each colour class is one run of numbers, in
// which the vertices that share the sweeps' vector lanes follow one another:
// the groups the layout forms, in class order, of one neighbour count where
// they can be (within windows of the class on levels laid out for waves), are
// runs of numbers, one after the other, at every lane width.
TEST(CoarseLevels, EachClassIsOneRunOfItsLaneGroups) {
    const quadtest::Mesh mesh = quadtest::torus(40, 30, 3, 1);
    for (const int width : quad::detail::sweep_widths()) {
        for (const std::size_t waved : {std::size_t{0}, std::size_t{256}}) {
            SCOPED_TRACE("width " + std::to_string(width) + (waved != 0 ? ", laid out for waves" : ""));
            const std::vector<quad::Level> levels = planned_levels(mesh, width, 0, 0, waved);
            ASSERT_GT(levels.size(), 3u);
            bool uneven = false;  // some group's counts differ from the next one's
            for (std::size_t k = 1; k + 1 < levels.size(); ++k) {
                std::int64_t next = 0;
                for (std::size_t c = 0; c < levels[k].colours.size(); ++c) {
                    const std::vector<std::int32_t>& layout = levels[k].lane_classes[c].narrow;
                    std::int64_t previous = -1;
                    for (std::size_t at = 0; at < layout.size();
                         at += quad::sweeps::group::size(width, layout[at + 1])) {
                        const int lanes = layout[at] & quad::sweeps::group::lane_count;
                        for (int l = 0; l < lanes; ++l) {
                            EXPECT_EQ(layout[at + quad::sweeps::group::head + l], next++) << "level " << k;
                        }
                        uneven |= previous >= 0 && previous != layout[at + 1];
                        previous = layout[at + 1];
                    }
                    EXPECT_EQ(static_cast<std::size_t>(next), levels[k].colours[c].vertices.back() + 1u);
                }
            }
            EXPECT_TRUE(uneven);
        }
    }
}

// The position sweeps size their kept pairings by the rows each class's
// layout holds: every group's longest list, at every lane width; the steps are
// cut by its count of groups.
TEST(Layout, EachClassCountsItsGroupsRows) {
    const quadtest::Mesh mesh = quadtest::torus(40, 30, 3, 1);
    for (const int width : quad::detail::sweep_widths()) {
        const std::vector<quad::Level> levels = planned_levels(mesh, width, 0, 0);
        for (const quad::Level& level : levels) {
            for (const quad::LaneClass& lane_class : level.lane_classes) {
                const std::vector<std::int32_t>& layout = lane_class.narrow;
                std::size_t rows = 0;
                std::size_t groups = 0;
                for (std::size_t at = 0; at < layout.size(); at += quad::sweeps::group::size(width, layout[at + 1])) {
                    rows += static_cast<std::size_t>(layout[at + 1]);
                    ++groups;
                }
                EXPECT_EQ(quad::sweeps::pairing_slots(lane_class), rows) << "width " << width;
                EXPECT_EQ(lane_class.groups, groups) << "width " << width;
            }
        }
    }
}

// A sweep may take the classes' stretches in any order that gives each update
// the values the class by class order gives it: every vertex comes after its
// neighbours in earlier classes and before those in later ones. Steps of one
// group interleave the classes of these small levels; the default takes them
// whole. Every vertex is taken once. Planned for waves, the steps of a class
// may come out of their order, and do where some wait for a neighbour far back
// in the sweep (across the torus's seam, or the curve's through a coarse
// level). Laid out as a large level is for waves, the coarse levels come in
// level 0's rows.
TEST(Layout, SweepStepsKeepEachNeighbourOnItsSide) {
    const quadtest::Mesh mesh = quadtest::torus(40, 30, 3, 1);
    for (const int width : quad::detail::sweep_widths()) {
        for (const auto& [groups, sweeps, waved] :
             {std::tuple<int, int, std::size_t>{1, 1, 0}, {3, 1, 0}, {0, 1, 0}, {1, 4, 0}, {1, 4, 256}}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", steps of " + std::to_string(groups) + " groups" +
                         (sweeps > 1 ? ", planned for waves" : "") + (waved != 0 ? ", laid out for waves" : ""));
            const std::vector<quad::Level> levels = planned_levels(mesh, width, groups, sweeps, waved);
            bool interleaved = false;
            bool out_of_order = false;
            for (const quad::Level& level : levels) {
                // Each vertex's place in the sweep, from each class's steps.
                std::vector<std::size_t> place(level.positions.size(), SIZE_MAX);
                std::vector<std::size_t> class_end(level.lane_classes.size(), 0);
                std::uint32_t latest = 0;
                for (std::size_t s = 0; s < level.sweep_steps.size(); ++s) {
                    const quad::SweepStep& step = level.sweep_steps[s];
                    interleaved |= step.colour < latest;
                    latest = std::max(latest, step.colour);
                    const quad::LaneClass& lane_class = level.lane_classes[step.colour];
                    ASSERT_FALSE(step.alone);  // no vertex of a torus has that many neighbours
                    out_of_order |= step.begin < class_end[step.colour];
                    class_end[step.colour] = std::max(class_end[step.colour], step.end);
                    const std::vector<std::int32_t>& layout = lane_class.narrow;
                    for (std::size_t at = step.begin; at < step.end;
                         at += quad::sweeps::group::size(width, layout[at + 1])) {
                        const int lanes = layout[at] & quad::sweeps::group::lane_count;
                        for (int l = 0; l < lanes; ++l) {
                            const auto v = static_cast<std::size_t>(layout[at + quad::sweeps::group::head + l]);
                            ASSERT_EQ(place[v], SIZE_MAX) << "vertex " << v << " taken twice";
                            place[v] = s;
                        }
                    }
                }
                std::vector<std::size_t> class_of(level.positions.size());
                for (std::size_t c = 0; c < level.colours.size(); ++c) {
                    for (const std::int64_t v : level.colours[c].vertices) class_of[static_cast<std::size_t>(v)] = c;
                }
                for (std::size_t c = 0; c < level.colours.size(); ++c) {
                    const quad::Colour& colour = level.colours[c];
                    for (std::size_t i = 0; i < colour.vertices.size(); ++i) {
                        EXPECT_NE(place[static_cast<std::size_t>(colour.vertices[i])], SIZE_MAX);
                        const std::size_t v = static_cast<std::size_t>(colour.vertices[i]);
                        for (std::int64_t e = colour.offsets[i]; e < colour.offsets[i + 1]; ++e) {
                            const std::size_t w = static_cast<std::size_t>(colour.neighbours[e]);
                            const std::size_t d = class_of[w];
                            if (d < c) {
                                EXPECT_LT(place[w], place[v]);
                            } else if (d > c) {
                                EXPECT_GT(place[w], place[v]);
                            }
                        }
                    }
                }
            }
            EXPECT_EQ(interleaved, groups != 0);
            // One sweep after the other takes each class's steps in their
            // order; planned for waves, a step that waits for a far one lets
            // the steps after it in its class go first.
            EXPECT_EQ(out_of_order, sweeps > 1);
        }
    }
}

// Several sweeps may go together in a wave as long as every update still
// reads what the sweeps one after the other give it: in each sweep a vertex
// comes after its neighbours of earlier classes and before those of later
// ones, after its later-class neighbours' update in the sweep before, and
// after its own. Every step is taken once in each of the wave's sweeps, and on
// the finest level, numbered row by row, the next sweep starts long before the
// one before it ends. Laid out as large levels are for waves, the coarse levels
// come in level 0's rows and their steps out of their classes' order.
TEST(Layout, SweepWavesKeepEachNeighbourOnItsSide) {
    const quadtest::Mesh mesh = quadtest::torus(40, 30, 3, 1);
    for (const int width : quad::detail::sweep_widths()) {
        for (const auto& [sweeps, waved] : {std::pair<int, std::size_t>{2, 0}, {3, 0}, {5, 0}, {3, 256}}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", waves of " + std::to_string(sweeps) +
                         (waved != 0 ? ", laid out for waves" : ""));
            const std::vector<quad::Level> levels = planned_levels(mesh, width, 1, sweeps, waved);
            for (const quad::Level& level : levels) {
                const std::size_t n = level.positions.size();
                const std::size_t steps = level.sweep_steps.size();
                ASSERT_EQ(level.wave_sweeps, static_cast<std::uint32_t>(sweeps));
                ASSERT_EQ(level.sweep_wave.size(), steps * static_cast<std::size_t>(sweeps));
                // Each vertex's place in the wave, sweep by sweep.
                std::vector<std::size_t> place(n * static_cast<std::size_t>(sweeps), SIZE_MAX);
                std::vector<bool> taken(level.sweep_wave.size(), false);
                std::size_t last_of_first = 0, first_of_second = SIZE_MAX;
                for (std::size_t i = 0; i < level.sweep_wave.size(); ++i) {
                    const quad::SweepTurn turn = level.sweep_wave[i];
                    ASSERT_LT(turn.step, steps);
                    ASSERT_LT(turn.sweep, static_cast<std::uint32_t>(sweeps));
                    ASSERT_FALSE(taken[turn.sweep * steps + turn.step]);
                    taken[turn.sweep * steps + turn.step] = true;
                    if (turn.sweep == 0) last_of_first = i;
                    if (turn.sweep == 1) first_of_second = std::min(first_of_second, i);
                    const quad::SweepStep& step = level.sweep_steps[turn.step];
                    const std::vector<std::int32_t>& layout = level.lane_classes[step.colour].narrow;
                    for (std::size_t at = step.begin; at < step.end;
                         at += quad::sweeps::group::size(width, layout[at + 1])) {
                        const int lanes = layout[at] & quad::sweeps::group::lane_count;
                        for (int l = 0; l < lanes; ++l) {
                            const auto v = static_cast<std::size_t>(layout[at + quad::sweeps::group::head + l]);
                            place[turn.sweep * n + v] = i;
                        }
                    }
                }
                if (&level == &levels.front()) EXPECT_LT(first_of_second, last_of_first);
                std::vector<std::size_t> class_of(n);
                for (std::size_t c = 0; c < level.colours.size(); ++c) {
                    for (const std::int64_t v : level.colours[c].vertices) class_of[static_cast<std::size_t>(v)] = c;
                }
                for (std::size_t c = 0; c < level.colours.size(); ++c) {
                    const quad::Colour& colour = level.colours[c];
                    for (std::size_t i = 0; i < colour.vertices.size(); ++i) {
                        const auto v = static_cast<std::size_t>(colour.vertices[i]);
                        for (std::size_t k = 0; k < static_cast<std::size_t>(sweeps); ++k) {
                            if (k > 0) EXPECT_LT(place[(k - 1) * n + v], place[k * n + v]);
                            for (std::int64_t e = colour.offsets[i]; e < colour.offsets[i + 1]; ++e) {
                                const auto w = static_cast<std::size_t>(colour.neighbours[e]);
                                if (class_of[w] < c) {
                                    EXPECT_LT(place[k * n + w], place[k * n + v]);
                                } else if (class_of[w] > c) {
                                    EXPECT_GT(place[k * n + w], place[k * n + v]);
                                    if (k > 0) EXPECT_LT(place[(k - 1) * n + w], place[k * n + v]);
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
