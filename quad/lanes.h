// Lane dispatch: which sweep kernel runs (2, 4 or 8 vector lanes, by what the
// CPU has), in which order the vertices of a class share the lanes, and what a
// level's position sweeps may keep from one sweep to the next. Every kernel gives
// the same bits; the choice is speed alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "field.h"

namespace quad::sweeps {

// What the position sweeps read of one level, and the field they update.
struct PositionView {
    const Level* level;
    const Vec3* positions;
    const Vec3* normals;
    const Vec3* orientation;  // the level's orientation field
    const double* spacing;    // per vertex; null when the scale's value holds everywhere
    double scale;
    Vec3* field;         // the position field being swept
    std::int64_t count;  // vertices of the level: the length of every list above
    bool constrained;    // some vertex of the level is pinned or slides
    bool lines;          // the lanes' rows of neighbours mostly hold numbers that follow one another
};
// What a level's position sweeps may keep from one sweep to the next: per
// neighbour entry, in the order the lanes meet them, which of the neighbour's
// four directions pairs with the vertex's, and where memory allows the frame
// coordinates of its middle point (see `Lanes::Frame` in sweep.h). Both depend
// only on positions, normals and the orientation field, which no sweep changes.
struct PairingCache {
    double* frames = nullptr;       // 2 * lanes values per entry slot; null: recomputed in every sweep
    std::uint8_t* codes = nullptr;  // two per slot, a bit per lane: the quarter turn, then negated; null: none kept
    bool filled = false;            // false while the first sweep writes them
};

// One vertex's direction in the orientation sweeps, with its quarter turn about
// the vertex's normal beside it. Every update reads both for each neighbour;
// kept here, the turn is made once per update of the vertex instead of at every
// visit, and a neighbour's two vectors lie side by side in place of its
// direction and its normal in two lists. The list holds one bearing more than
// the level has vertices, so that the last turn too can be loaded as a row of
// four values.
struct Bearing {
    Vec3 direction;
    Vec3 turn;  // normal x direction, as `match_to` forms it
};

// What the orientation sweeps read of one level, and the field they update.
struct OrientationView {
    const Vec3* normals;
    const Vec3* curvature_dirs;
    const double* curvature_strengths;
    const std::int64_t* constraint_types;  // null where no vertex of the level is constrained
    const Vec3* constraint_dirs;
    double curvature_weight;
    Bearing* field;      // the orientation field being swept
    std::int64_t count;  // vertices of the level: the length of every list above
};

using PositionSweep = void (*)(const LaneClass&, const SweepStep&, const PositionView&, PairingCache,
                               std::vector<double>&);
using OrientationSweep = void (*)(const LaneClass&, const SweepStep&, const OrientationView&, std::vector<double>&);

// The widest lane count the CPU has, or the one the tests force.
int sweep_width();
PositionSweep position_sweep();
OrientationSweep orientation_sweep();

// Levels of at least this many vertices, larger than the caches, may be swept
// in waves of several sweeps (see `plan_sweeps`).
std::size_t waved_vertices();

// A wave needs every stretch of a class to be compact in the sweep, so on a
// level that may go in waves the lane groups of a class of `vertices` are
// formed within windows of a 128th of it, but at least one group of `width`
// (see `lane_order`): a group of a rare neighbour count would otherwise gather
// its lanes from far apart, and in a small class every group spans much of
// the sweep.
inline std::size_t group_window(std::size_t vertices, int width) {
    const auto lanes = static_cast<std::size_t>(width);
    return std::max(lanes, vertices / 128 / lanes * lanes);
}

// The lanes keep every neighbour's working values for the whole update; a
// vertex with more neighbours than this is updated on its own instead, with
// the same arithmetic, so that its working set stays small.
constexpr std::int64_t max_lane_degree = 64;

// Forms the groups of `width` lanes of a colour class of `count` vertices,
// each of one neighbour count, so that the vertices sharing vector lanes have
// lists of one length and no lane idles through another's longer list; calls
// `take(i)` for the class's vertices i in the groups' order. `degree(i)` is
// vertex i's count, asked once for each vertex, in class order. A group is
// formed as soon as enough vertices of its count have been met in class order:
// the sweep then still walks through memory in order, where sorting the whole
// class by count made each rarer count a pass of its own over all of memory.
// The groups left incomplete follow at the end of each `window` vertices of
// the class (0: of the class), by count; all counts beyond the lanes' most are
// one. `pending` is working room, kept from class to class.
template <typename Degree, typename Take>
void form_lane_groups(std::size_t count, int width, std::size_t window, Degree degree, Take take,
                      std::vector<std::vector<std::size_t>>& pending) {
    pending.resize(static_cast<std::size_t>(max_lane_degree) + 2);
    auto flush = [&](std::vector<std::size_t>& group) {
        for (const std::size_t i : group) take(i);
        group.clear();
    };
    for (std::size_t i = 0; i < count; ++i) {
        const auto d = static_cast<std::size_t>(std::min<std::int64_t>(degree(i), max_lane_degree + 1));
        std::vector<std::size_t>& group = pending[d];
        group.push_back(i);
        if (group.size() == static_cast<std::size_t>(width)) flush(group);
        if (window != 0 && (i + 1) % window == 0) {
            for (std::vector<std::size_t>& left : pending) flush(left);
        }
    }
    for (std::vector<std::size_t>& group : pending) flush(group);
}

// How a group of `width` lanes lies in a class's layout (`LaneClass::narrow` or
// `wide`), one number after the other: its head (the count of real lanes, with
// the two flags below), its longest list's length `most`, the lanes' vertices,
// their neighbour counts, then max(most, 1) rows holding neighbour k of every
// lane. Spare lanes repeat the first lane; a lane with fewer neighbours repeats
// its first neighbour (itself when it has none), a valid vertex whose values
// are computed with but never used.
namespace group {
constexpr int lane_count = 0xff;
// No vertex of the group and no neighbour is the level's last, so that every
// 3-vector of them can be loaded as a whole row with the next one's x.
constexpr int whole_rows = 1 << 8;
constexpr int ragged = 1 << 9;  // the lanes' neighbour counts differ
constexpr std::size_t head = 2;
inline std::size_t size(int width, std::int64_t most) {
    return head + static_cast<std::size_t>(width) * (2 + static_cast<std::size_t>(std::max<std::int64_t>(most, 1)));
}
}  // namespace group

// The entry slots the position kernel walks through in a class: each group as
// many as its longest list.
std::size_t pairing_slots(const LaneClass& lane_class);

// Bytes per vertex of level 0 that one level's pairing cache may take, unless
// the tests ask for it on every level.
double pairing_cache_budget();

}  // namespace quad::sweeps
