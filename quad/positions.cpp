// The position field of one scale, solved coarse to fine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "field.h"
#include "lanes.h"
#include "sweep.h"

namespace quad {

using namespace sweeps;

namespace {

// Where each colour class's entries start in a level's pairing cache, and how
// many classes, in sweep order, have their middle points' frame coordinates
// kept in the memory allowed for them. The classes beyond recompute them in
// every sweep; the pairings, two bytes an entry slot, are kept for every class.
struct CacheLayout {
    std::vector<std::size_t> first_slot;
    std::size_t kept_classes = 0;

    std::size_t slots() const { return first_slot[kept_classes]; }
    std::size_t all_slots() const { return first_slot.back(); }
};

CacheLayout cache_layout(const Level& level, int width, double budget) {
    const std::vector<LaneClass>& classes = level.lane_classes;
    CacheLayout layout;
    layout.first_slot.assign(classes.size() + 1, 0);
    for (std::size_t c = 0; c < classes.size(); ++c) {
        layout.first_slot[c + 1] = layout.first_slot[c] + pairing_slots(classes[c]);
    }
    const double slot_bytes = static_cast<double>(width) * 2 * sizeof(double) + 2;
    while (layout.kept_classes < classes.size() &&
           static_cast<double>(layout.first_slot[layout.kept_classes + 1]) * slot_bytes <= budget) {
        ++layout.kept_classes;
    }
    return layout;
}

// Whether most rows of neighbours in the level's groups hold vertex numbers
// that follow one another (on the finest level nearly all do, on the coarser
// ones nearly none), so that the kernel tests each row for a run of memory.
// The first rows of each class tell, as its groups are all made alike.
template <typename I>
void count_lines(const std::vector<I>& layout, int width, std::size_t& rows, std::size_t& lines) {
    constexpr std::size_t enough = 256;
    const std::size_t lanes = static_cast<std::size_t>(width);
    std::size_t seen = 0;
    for (std::size_t at = 0; at < layout.size() && seen < enough; at += group::size(width, layout[at + 1])) {
        const I* w = layout.data() + at + group::head + 2 * lanes;
        for (std::int64_t k = 0; k < layout[at + 1]; ++k, w += lanes, ++seen) {
            std::size_t l = 1;
            while (l < lanes && w[l] == w[0] + static_cast<I>(l)) ++l;
            ++rows;
            if (l == lanes) ++lines;
        }
    }
}

bool rows_in_line(const Level& level, int width) {
    std::size_t rows = 0, lines = 0;
    for (const LaneClass& lane_class : level.lane_classes) {
        if (lane_class.wide.empty()) {
            count_lines(lane_class.narrow, width, rows, lines);
        } else {
            count_lines(lane_class.wide, width, rows, lines);
        }
    }
    return 2 * lines > rows;
}

// The first value of `values` on a cache line: a vector access that straddles
// two lines costs two.
double* first_line(double* values) {
    const std::size_t offset = reinterpret_cast<std::uintptr_t>(values) % 64;
    return values + (offset == 0 ? 0 : (64 - offset) / sizeof(double));
}

}  // namespace

std::vector<Vec3> solve_positions(std::vector<Level>& levels, const std::vector<std::vector<Vec3>>& fields,
                                  double scale, std::int32_t iterations, std::uint64_t seed) {
    using detail::constrain;

    const std::size_t count = levels.size();
    if (iterations > 0) plan_sweeps(levels, false);
    const int width = sweep_width();
    const std::size_t lanes = static_cast<std::size_t>(width);
    // The pairings are kept from the first sweep for the others, and so are the
    // middle points' frame coordinates, class by class in sweep order, as far
    // as they fit in the memory allowed for them (on the tori of the benchmark:
    // every level whole).
    const double budget =
        iterations < 2 ? 0.0 : pairing_cache_budget() * static_cast<double>(levels[0].positions.size());

    // Every buffer is set up once for the largest level that needs it and
    // reused from level to level: on a virtual machine the first touch of a page
    // costs as much as copying it tens of times, so fresh storage per level
    // would cost more than the levels' own arithmetic.
    std::size_t most_slots = 0;
    std::size_t most_codes = 0;
    if (iterations > 0) {
        for (const Level& level : levels) {
            const CacheLayout layout = cache_layout(level, width, budget);
            most_slots = std::max(most_slots, layout.slots());
            most_codes = std::max(most_codes, layout.all_slots());
        }
    }
    const bool keep_pairings = iterations >= 2;
    // The frame coordinates start on a cache line, as every slot then lies on
    // whole lines (see `first_line`).
    constexpr std::size_t line_values = 64 / sizeof(double);
    // The two fields alternate from level to level: the one that becomes
    // level 0's needs its size, the other at most level 1's.
    std::vector<Vec3> current;
    std::vector<Vec3> coarse_field;
    const std::size_t finest_but_one = count > 1 ? levels[1].positions.size() : 0;
    const bool current_is_finest = (count - 1) % 2 == 0;
    current.reserve(current_is_finest ? levels[0].positions.size() : finest_but_one);
    coarse_field.reserve(current_is_finest ? finest_but_one : levels[0].positions.size());
    // A level's first sweep writes every slot before any is read, so both
    // start unset. They are made after the fields, which then take free
    // stretches the earlier phases left, pages and all; made first, the
    // caches drew those pages into their own block (see quad/memory.cpp) and
    // the fields were faulted in afresh, above the run's earlier peak.
    const auto frames = std::make_unique_for_overwrite<double[]>(most_slots * 2 * lanes + line_values);
    const auto codes = std::make_unique_for_overwrite<std::uint8_t[]>(keep_pairings ? most_codes * 2 : 0);
    double* const kept_frames = first_line(frames.get());
    std::vector<double> scratch;
    Rng rng(seed + 7919);

    for (std::size_t li = count; li-- > 0;) {
        const Level& level = levels[li];
        const std::vector<Vec3>& orient = fields[li];
        const std::size_t n = level.positions.size();
        const auto& P = level.positions;
        const auto& N = level.normals;

        current.resize(n);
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
            // The parents are scattered over the coarse field: each is
            // requested a few vertices before its value is needed.
            constexpr std::size_t ahead = 16;
            const std::int64_t* parents = level.parents.data();
            const Vec3* coarse = coarse_field.data();
            const std::size_t lead = n > ahead ? n - ahead : 0;
            std::size_t v = 0;
            for (; v < lead; ++v) {
                __builtin_prefetch(&coarse[parents[v + ahead]]);
                current[v] = onto_plane(coarse[parents[v]], P[v], N[v]);
            }
            for (; v < n; ++v) current[v] = onto_plane(coarse[parents[v]], P[v], N[v]);
        }
        // Only a pinned or sliding vertex moves.
        const bool constrained = std::any_of(level.constraint_types.begin(), level.constraint_types.end(),
                                             [](std::int64_t t) { return t == 1 || t == 2; });
        if (constrained) {
            for (std::size_t v = 0; v < n; ++v) current[v] = constrain(level, v, current[v]);
        }

        // The finest level's start was the last use of a coarser field.
        if (li == 0) std::vector<Vec3>().swap(coarse_field);

        if (iterations > 0) {
            const PositionView view{.level = &level,
                                    .positions = P.data(),
                                    .normals = N.data(),
                                    .orientation = orient.data(),
                                    .spacing = level.vertex_spacing.empty() ? nullptr : level.vertex_spacing.data(),
                                    .scale = scale,
                                    .field = current.data(),
                                    .count = static_cast<std::int64_t>(n),
                                    .constrained = constrained,
                                    .lines = rows_in_line(level, width)};
            const PositionSweep sweep_step = position_sweep();
            const CacheLayout layout = cache_layout(level, width, budget);

            // The sweeps go in waves of `wave_sweeps`, the last one cut short.
            for (std::int64_t first = 0; first < iterations; first += level.wave_sweeps) {
                for (const SweepTurn& turn : level.sweep_wave) {
                    const std::int64_t sweep = first + turn.sweep;
                    if (sweep >= iterations) continue;
                    const SweepStep& step = level.sweep_steps[turn.step];
                    const std::size_t c = step.colour;
                    const std::size_t slot = layout.first_slot[c] + step.slot;
                    PairingCache cache;
                    if (keep_pairings) {
                        cache.codes = codes.get() + slot * 2;
                        cache.filled = sweep > 0;
                    }
                    if (c < layout.kept_classes) cache.frames = kept_frames + slot * 2 * lanes;
                    sweep_step(level.lane_classes[c], step, view, cache, scratch);
                }
            }
        }
        // The finished field becomes the coarse field of the next finer level.
        coarse_field.swap(current);
    }
    return coarse_field;
}

}  // namespace quad
