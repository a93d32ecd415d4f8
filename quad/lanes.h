// Lane dispatch: which sweep kernel runs (2, 4 or 8 vector lanes, by what the
// CPU has), in which order the vertices of a class share the lanes, and what a
// level's position sweeps may keep from one sweep to the next. Every kernel gives
// the same bits; the choice is speed alone.
#pragma once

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
};
// What a level's position sweeps may keep from one sweep to the next: per
// neighbour entry, in the order the lanes meet them, its middle point and which
// of the neighbour's four directions pairs with the vertex's. Both depend only
// on positions, normals and the orientation field, which no sweep changes.
struct PairingCache {
    double* middles = nullptr;      // 3 * lanes values per entry slot; null: nothing is kept
    std::uint8_t* codes = nullptr;  // two per slot, a bit per lane: the quarter turn, then negated
    bool filled = false;            // false while the first sweep writes them
};

// What the orientation sweeps read of one level, and the field they update.
struct OrientationView {
    const Vec3* normals;
    const Vec3* curvature_dirs;
    const double* curvature_strengths;
    const std::int64_t* constraint_types;
    const Vec3* constraint_dirs;
    double curvature_weight;
    Vec3* field;         // the orientation field being swept
    std::int64_t count;  // vertices of the level: the length of every list above
};

using PositionSweep = void (*)(const Colour&, const std::int64_t*, const PositionView&, PairingCache,
                               std::vector<double>&);
using OrientationSweep = void (*)(const Colour&, const std::int64_t*, const OrientationView&, std::vector<double>&);

// The widest lane count the CPU has, or the one the tests force.
int sweep_width();
PositionSweep position_sweep();
OrientationSweep orientation_sweep();

// Per colour class of the level, the order in which its vertices fill groups
// of `width` lanes; empty for a class whose vertices all have one count.
std::vector<std::vector<std::int64_t>> lane_orders(const Level& level, int width);

// The entry slots the position kernel of `width` lanes walks through in a class.
std::size_t pairing_slots(const Colour& colour, const std::int64_t* order, int width);

// Bytes per vertex of level 0 that one level's pairing cache may take, unless
// the tests ask for it on every level.
double pairing_cache_budget();

}  // namespace quad::sweeps
