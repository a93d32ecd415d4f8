// The vertex-graph hierarchy and the two field solvers of kelda-quad.
//
// Every result here must come out bit for bit the same on every run and every
// machine: expressions are written in the order the arithmetic happens, and the
// module is compiled without contraction or fast-math (see quad/CMakeLists.txt).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace quad {

struct Vec3 {
    double x;
    double y;
    double z;
};

// One colour class of a level, its neighbour lists in compressed row form.
struct Colour {
    std::vector<std::int64_t> vertices;
    std::vector<std::int64_t> offsets;
    std::vector<std::int64_t> neighbours;
};

// One colour class as the sweeps walk it, laid out once per level for one lane
// width (see `plan_sweeps` and quad/lanes.h): its vertices in groups of one
// vector's lanes, each group's neighbour lists already transposed into rows of
// one neighbour per lane, so that no sweep rebuilds them.
struct LaneClass {
    std::vector<std::int32_t> narrow;  // the groups, where every vertex number fits 32 bits
    std::vector<std::int64_t> wide;    // else the groups here
    // The vertices with more neighbours than the lanes keep, in class order,
    // each as its number, its count and its neighbours.
    std::vector<std::int64_t> alone;
    std::size_t entries = 0;  // neighbour entries of the class; with none the sweeps pass it by
    std::size_t rows = 0;     // rows of neighbours in the groups: each group's longest list
    std::size_t groups = 0;   // groups in the layout
};

// A stretch of one colour class that a sweep updates in one go. Taken class by
// class, a sweep reads each vertex's values once for every class that has a
// neighbour of it, and on a level larger than the caches each of those passes
// fetched them from memory again. On the larger levels the sweeps instead take
// stretches of the classes by turns: a class's next stretch as soon as every
// neighbour of its vertices in an earlier class has been updated, and never
// after a later class's neighbour of them. The classes then move through the
// level together, what they share is read from the caches, and each vertex
// reads exactly the values the class by class order gives it.
struct SweepStep {
    std::uint32_t colour = 0;  // the class: an index into `Level::lane_classes`
    bool alone = false;        // the class's vertices that update alone, instead of its groups
    std::size_t begin = 0;     // the groups: numbers begin .. end of the class's layout
    std::size_t end = 0;
    std::size_t slot = 0;  // the pairing slots of the class's groups before `begin` (see lanes.h)
};

// One step of a wave: several sweeps taken together.
struct SweepTurn {
    std::uint32_t step;   // an index into `Level::sweep_steps`
    std::uint32_t sweep;  // which of the wave's sweeps
};

// One level of the hierarchy; level 0 is the request's graph as received.
struct Level {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec3> constraint_dirs;
    std::vector<Vec3> curvature_dirs;
    std::vector<double> areas;
    std::vector<double> curvature_strengths;
    std::vector<double> vertex_spacing;
    // Read only by the coarsening and the colouring; `hierarchy` releases it once
    // both have what they need of it (the coarsening's matching, neighbour
    // lists and coarse edges; the top level's colouring).
    std::vector<std::pair<std::int64_t, std::int64_t>> edges;
    // Level 0's edges as the request reader keeps them where every vertex
    // number fits 32 bits (`edges` is then empty): half the bytes for each
    // pass of the hierarchy over them. Released as `edges` is.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> narrow_edges;
    std::vector<std::int64_t> constraint_types;
    std::vector<std::int64_t> parents;
    std::vector<Colour> colours;
    // The classes as the sweeps walk them, for `lane_width` lanes (0: not laid out).
    std::vector<LaneClass> lane_classes;
    std::vector<SweepStep> sweep_steps;  // the order in which a sweep takes the classes' stretches
    // The order in which `wave_sweeps` sweeps in a row take them, each step as
    // soon as the values it reads are ready.
    std::vector<SweepTurn> sweep_wave;
    std::uint32_t wave_sweeps = 1;
    int lane_width = 0;
};

// SplitMix64: the tool's only source of randomness.
struct Rng {
    std::uint64_t state;

    explicit Rng(std::uint64_t seed);
    std::uint64_t next();
    double uniform();
    double normal();
};

// Coarsens level 0 while a level has more than `min_vertices` vertices and the
// list holds fewer than `max_levels` levels, then colours every level.
std::vector<Level> hierarchy(Level level, std::uint64_t min_vertices, std::uint64_t max_levels);

// Renumbers the vertices of levels[k] so that each colour class is one run of
// consecutive numbers, classes in sweep order and each class in its former
// order; returns each vertex's new number. A sweep of one class then reads that
// class's own lists as one stream, where with the classes interleaved every
// class's sweep read every cache line of them. No answer changes: the updates
// within a class are independent of one another and each neighbour list keeps
// its order. The top level is left as it is, since both solvers draw its
// starting values in vertex order (its `to_new` is the identity); that includes
// level 0 when it is the only level. The driver does this for level 0 and puts
// its answer back in the request's order; the hierarchy numbers its coarse
// levels class by class too, each class in an order in space.
std::vector<std::int64_t> group_classes(std::vector<Level>& levels, std::size_t k);

// Lays out every level's colour classes for the sweeps at the lane width in
// use, where not done already; the solvers do it themselves when needed. With
// `release_colours` each level's colour lists are given back once laid out:
// nothing else reads them, and they are the larger of the two.
void plan_sweeps(std::vector<Level>& levels, bool release_colours);

// One 4-RoSy orientation field per level, finest first. With
// `release_guides` each level's curvature guide is given back as soon as its
// field is solved (nothing else reads it), which lowers the solve's peak.
std::vector<std::vector<Vec3>> solve_orientation(std::vector<Level>& levels, std::int32_t iterations,
                                                 double curvature_weight, std::uint64_t seed,
                                                 bool release_guides = false);

// Installs one scale's per-vertex spacing (or none, when empty) on every level.
void set_spacing(std::vector<Level>& levels, const std::vector<double>& spacing);

// The position field of level 0 for one scale.
std::vector<Vec3> solve_positions(std::vector<Level>& levels, const std::vector<std::vector<Vec3>>& fields,
                                  double scale, std::int32_t iterations, std::uint64_t seed);

// Module-private steps, declared for the unit tests only.
namespace detail {
void colour_level(Level& level);
void coarsen(Level& fine, Level& coarse);
Vec3 match_to(const Vec3& reference, const Vec3& direction, const Vec3& normal);
Vec3 middle_point(const Vec3& pa, const Vec3& na, const Vec3& pb, const Vec3& nb);
Vec3 lattice_round(const Vec3& origin, const Vec3& direction, const Vec3& normal, const Vec3& target, double spacing);
Vec3 constrain(const Level& level, std::uint64_t k, const Vec3& q);
// The sweeps run in vector lanes, as wide as the CPU allows; the tests hold
// every width this CPU has to the same bits. 0 restores the automatic choice.
std::vector<int> sweep_widths();
void force_sweep_width(int lanes);
// The lattice coordinates floor((t / s) + 0.5) of `count` pairs (t_i, t_j) with
// spacings s, as the sweep kernels of `lanes` lanes round them.
void round_in_lanes(int lanes, std::size_t count, const double* t_i, const double* t_j, const double* s, double* i,
                    double* j);
// The lattice coordinates of the points nearest m[k] from y[k] in the frames
// o[k], t[k] with spacings s[k], as the position sweeps of `lanes` lanes
// estimate them from frame coordinates, and whether they were sure of them.
void round_frames_in_lanes(int lanes, std::size_t count, const Vec3* m, const Vec3* y, const Vec3* o, const Vec3* t,
                           const double* s, double* i, double* j, bool* sure);
// The position sweeps keep their middle points' frame coordinates and pairings from sweep to sweep
// only on levels where they fit a memory budget; `true` keeps them on every level.
void force_pairing_cache(bool always);
// The sweeps number vertices in 32 bits where a level's count allows; `true`
// makes them use 64 bits everywhere, as they must beyond 2^31 vertices.
void force_wide_numbers(bool wide);
// The groups a sweep step takes of a class (see `SweepStep`); 0 restores the
// default. Small steps interleave the classes of even the tests' small levels.
void force_step_groups(int groups);
// The sweeps a wave takes together; 0 restores the default.
void force_wave_sweeps(int sweeps);
// The least level that may go in waves (and whose lane groups are formed in
// windows, and which is numbered in level 0's order where that comes in rows);
// 0 restores the default. Lowered, the tests' small levels are laid out so.
void force_waved_vertices(std::size_t vertices);
// `true` makes the hierarchy take the portable forms of its AVX-512 steps.
void force_portable_hierarchy(bool portable);
}  // namespace detail

}  // namespace quad
