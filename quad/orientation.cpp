// The 4-RoSy orientation field, solved coarse to fine.
#include <algorithm>
#include <cmath>
#include <memory>

#include "field.h"
#include "lanes.h"
#include "vec3.h"

namespace quad {

using namespace sweeps;

namespace detail {

// Returns whichever of direction and its quarter turn c = normal × direction, taken with the sign
// that faces reference, is closest to reference, judged by the larger absolute dot product; ties
// go to direction. For example, direction (1,0,0), normal (0,0,1) and reference (0,-1,0) give c =
// (0,1,0), a = 0 and b = -1, so the result is (0,-1,0).
Vec3 match_to(const Vec3& reference, const Vec3& direction, const Vec3& normal) {
    double a = dot(direction, reference);
    Vec3 c = cross(normal, direction);
    double b = dot(c, reference);
    if (std::fabs(b) > std::fabs(a)) return b < 0 ? negated(c) : c;
    return a < 0 ? negated(direction) : direction;
}

}  // namespace detail

std::vector<std::vector<Vec3>> solve_orientation(std::vector<Level>& levels, std::int32_t iterations,
                                                 double curvature_weight, std::uint64_t seed, bool release_guides) {
    using detail::match_to;
    Rng rng(seed);
    const std::size_t count = levels.size();
    std::vector<std::vector<Vec3>> result(count);
    // With no iterations the wave loop below never runs, so no sweep plan is needed.
    if (iterations > 0) plan_sweeps(levels, false);
    // The working field, each direction beside its quarter turn (see `Bearing`);
    // level 0 is the largest. Each level sets every bearing it reads before
    // its sweeps, so the field starts unset.
    const auto W = std::make_unique_for_overwrite<Bearing[]>(levels[0].positions.size() + 1);
    std::vector<double> scratch;

    // Goes from the coarsest level down to level 0, so result[k + 1] is filled before level k
    // reads it.
    for (std::size_t k = count; k-- > 0;) {
        const Level& level = levels[k];
        const std::size_t n = level.positions.size();
        // `start` writes only entries 0 to n - 1, and the buffer begins uninitialised, so the
        // entry just past this level's vertices is cleared here.
        W[n] = Bearing{};
        bool constrained = false;
        // A vertex with a non-zero constraint type takes its constraint direction instead of d.
        // `constrained` records whether any vertex did, so that the view gets constraint types
        // only when they matter and null otherwise.
        auto start = [&](std::size_t i, const Vec3& d) {
            const Vec3& N = level.normals[i];
            const bool fixed = level.constraint_types[i] != 0;
            constrained |= fixed;
            const Vec3& direction = fixed ? level.constraint_dirs[i] : d;
            W[i] = {.direction = direction, .turn = cross(N, direction)};
        };
        // The coarsest level starts from random Gaussian vectors projected onto each tangent plane
        // and drawn in vertex order. The area_floor divisor keeps a near-zero projection finite.
        if (k == count - 1) {
            for (std::size_t i = 0; i < n; ++i) {
                Vec3 g;
                g.x = rng.normal();
                g.y = rng.normal();
                g.z = rng.normal();
                Vec3 t = tangent(g, level.normals[i]);
                start(i, scaled(t, 1.0 / std::max(length(t), area_floor)));
            }
        } else {
            // The parents are scattered over the coarse field: each is
            // requested a few vertices before its direction is needed.
            constexpr std::size_t ahead = 16;
            const Vec3* coarse = result[k + 1].data();
            const std::int64_t* parents = level.parents.data();
            for (std::size_t i = 0; i < n; ++i) {
                if (i + ahead < n) __builtin_prefetch(&coarse[parents[i + ahead]]);
                const Vec3& N = level.normals[i];
                Vec3 q = tangent(coarse[parents[i]], N);
                double len = length(q);
                // A parent direction lying almost along N projects to nearly nothing. The fallback
                // uses N × x plus 1e-9 in each coordinate, which stays non-zero even when N lies
                // along x.
                if (len >= degenerate_length) {
                    start(i, scaled(q, 1.0 / len));
                } else {
                    Vec3 c = cross(N, Vec3{1.0, 0.0, 0.0});
                    Vec3 t{c.x + 1e-9, c.y + 1e-9, c.z + 1e-9};
                    start(i, scaled(t, 1.0 / std::max(length(t), area_floor)));
                }
            }
        }

        const OrientationView view{.normals = level.normals.data(),
                                   .curvature_dirs = level.curvature_dirs.data(),
                                   .curvature_strengths = level.curvature_strengths.data(),
                                   .constraint_types = constrained ? level.constraint_types.data() : nullptr,
                                   .constraint_dirs = level.constraint_dirs.data(),
                                   .curvature_weight = curvature_weight,
                                   .field = W.get(),
                                   .count = static_cast<std::int64_t>(n)};
        const OrientationSweep sweep_step = orientation_sweep();
        // The sweeps go in waves of `wave_sweeps`, the last one cut short.
        for (std::int64_t first = 0; first < iterations; first += level.wave_sweeps) {
            for (const SweepTurn& turn : level.sweep_wave) {
                if (first + turn.sweep >= iterations) continue;
                const SweepStep& step = level.sweep_steps[turn.step];
                sweep_step(level.lane_classes[step.colour], step, view, scratch);
            }
        }
        if (release_guides) {
            // Swapping with an empty vector frees the capacity, not just the contents.
            std::vector<Vec3>().swap(levels[k].curvature_dirs);
            std::vector<double>().swap(levels[k].curvature_strengths);
        }
        std::vector<Vec3>& field = result[k];
        field.reserve(n);
        // Only the direction is kept; the turn is rebuilt from the normal when the next level
        // starts.
        for (std::size_t i = 0; i < n; ++i) field.push_back(W[i].direction);
    }
    return result;
}

}  // namespace quad
