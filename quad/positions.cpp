// The position field of one scale, solved coarse to fine.
#include <cmath>
#include <cstdint>

#include "field.h"
#include "lanes.h"
#include "sweep.h"

namespace quad {

using namespace sweeps;

std::vector<Vec3> solve_positions(std::vector<Level>& levels, const std::vector<std::vector<Vec3>>& fields,
                                  double scale, std::int32_t iterations, std::uint64_t seed) {
    using detail::constrain;

    const std::size_t count = levels.size();
    std::vector<Vec3> current;
    std::vector<Vec3> coarse_field;
    std::vector<double> scratch;
    Rng rng(seed + 7919);

    for (std::size_t li = count; li-- > 0;) {
        const Level& level = levels[li];
        const std::vector<Vec3>& orient = fields[li];
        const std::size_t n = level.positions.size();
        const auto& P = level.positions;
        const auto& N = level.normals;

        current.assign(n, Vec3{0.0, 0.0, 0.0});
        if (li == count - 1) {
            double h = scale * 0.5;
            for (std::size_t v = 0; v < n; ++v) {
                double ux = rng.uniform();
                double uy = rng.uniform();
                double uz = rng.uniform();
                Vec3 j{P[v].x + (ux - 0.5) * h, P[v].y + (uy - 0.5) * h, P[v].z + (uz - 0.5) * h};
                current[v] = onto_plane(j, P[v], N[v]);
            }
        } else {
            for (std::size_t v = 0; v < n; ++v) current[v] = onto_plane(coarse_field[level.parents[v]], P[v], N[v]);
        }
        for (std::size_t v = 0; v < n; ++v) current[v] = constrain(level, v, current[v]);

        // Only the start of this level needed the coarser field.
        std::vector<Vec3>().swap(coarse_field);

        if (iterations > 0) {
            const PositionView view{&level,
                                    P.data(),
                                    N.data(),
                                    orient.data(),
                                    level.vertex_spacing.empty() ? nullptr : level.vertex_spacing.data(),
                                    scale,
                                    current.data(),
                                    static_cast<std::int64_t>(n)};
            const PositionSweep sweep_class = position_sweep();
            const auto orders = lane_orders(level, sweep_width());
            auto order_of = [&](std::size_t c) { return orders[c].empty() ? nullptr : orders[c].data(); };

            // The middle points and pairings are kept from the first sweep for the
            // others, class by class in sweep order, as far as they fit in the memory
            // allowed for them (on the torus of the benchmark: every coarser level
            // whole and two of level 0's four classes); the classes beyond recompute
            // them in every sweep.
            const int width = sweep_width();
            std::vector<std::size_t> first_slot(level.colours.size() + 1, 0);
            for (std::size_t c = 0; c < level.colours.size(); ++c) {
                first_slot[c + 1] = first_slot[c] + pairing_slots(level.colours[c], order_of(c), width);
            }
            const double slot_bytes = static_cast<double>(width) * (3 * sizeof(double) + 1);
            const double budget =
                iterations < 2 ? 0.0 : pairing_cache_budget() * static_cast<double>(levels[0].positions.size());
            std::size_t kept_classes = 0;
            while (kept_classes < level.colours.size() &&
                   static_cast<double>(first_slot[kept_classes + 1]) * slot_bytes <= budget) {
                ++kept_classes;
            }
            const std::size_t slots = first_slot[kept_classes];
            std::vector<double> middles(slots * 3 * static_cast<std::size_t>(width));
            std::vector<std::uint8_t> codes(slots * static_cast<std::size_t>(width));

            for (std::int32_t sweep = 0; sweep < iterations; ++sweep) {
                for (std::size_t c = 0; c < level.colours.size(); ++c) {
                    const Colour& colour = level.colours[c];
                    if (colour.neighbours.empty()) continue;
                    PairingCache cache;
                    if (c < kept_classes) {
                        cache.middles = middles.data() + first_slot[c] * 3 * width;
                        cache.codes = codes.data() + first_slot[c] * width;
                        cache.filled = sweep > 0;
                    }
                    sweep_class(colour, order_of(c), view, cache, scratch);
                }
            }
        }
        // The finished field becomes the coarse field of the next finer level.
        coarse_field.swap(current);
    }
    return coarse_field;
}

}  // namespace quad
