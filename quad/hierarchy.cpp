// The level hierarchy: each level coarsened into the next and coloured as
// soon as it is final, the coarse levels numbered for the sweeps on the way.
// The steps are in coarsening.cpp, colouring.cpp and ordering.cpp.
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "field.h"
#include "hierarchy_steps.h"
#include "lanes.h"

namespace quad {

namespace hierarchy_steps {

namespace {

// The hierarchy's AVX-512 steps give the same results as their portable
// forms; the tests may ask for the portable ones on a CPU that has it.
bool portable_only = false;

}  // namespace

bool have_wide_vectors() {
#if defined(__x86_64__) || defined(__i386__)
    return !portable_only && __builtin_cpu_supports("avx512f");
#else
    return false;
#endif
}

}  // namespace hierarchy_steps

namespace {

using hierarchy_steps::coarsen_with;
using hierarchy_steps::colour_from;
using hierarchy_steps::colour_in_space;
using hierarchy_steps::colour_with;
using hierarchy_steps::Colouring;
using hierarchy_steps::narrow_colouring;
using hierarchy_steps::NarrowEdge;

// Building the hierarchy makes and drops a great many large temporaries (sort
// keys and buffers, adjacency, renumbered copies), each about the size of the
// level. Mapped afresh each time, every page of each would be faulted in anew,
// and on a virtual machine a first touch costs as much as copying the page
// tens of times. Where malloc serves them (the tool's own region keeps the
// pages of freed blocks in any case), its heap therefore keeps its top while
// the hierarchy is built; once it is done, the free pages go back to the
// system.
struct HeapReuse {
    HeapReuse() {
#if defined(__GLIBC__)
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, INT32_MAX);
#endif
    }
    ~HeapReuse() {
#if defined(__GLIBC__)
        mallopt(M_MMAP_MAX, 65536);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        malloc_trim(0);
#endif
    }
};

// Coarsens the last of `levels` and colours it from the neighbour lists the
// coarsening made. Gives back whether the coarse level was kept: one that keeps
// more than 85 % of the vertices is refused, and the last level, now the top
// one, is coloured as such. `along` holds the last level's places in level 0's
// order, or nothing; it comes back with the coarse level's, each the least of
// its children's, while that level may still go in waves. `edges` holds the
// last level's edges where they are kept in 32 bits, else nothing (they are
// its own); it comes back with the coarse level's, where they fit.
template <typename Index>
bool coarsen_and_colour(std::vector<Level>& levels, std::vector<std::uint32_t>& along, std::vector<NarrowEdge>& edges) {
    Level coarse;
    std::vector<NarrowEdge> next_edges;
    Colouring<Index> lists = edges.empty()
                                 ? coarsen_with<Index>(levels.back(), levels.back().edges, coarse, &next_edges, true)
                                 : coarsen_with<Index>(levels.back(), edges, coarse, &next_edges, true);
    const double fine_count = static_cast<double>(levels.back().positions.size());
    const double coarse_count = static_cast<double>(coarse.positions.size());
    if (coarse_count > fine_count * 0.85) {
        coarse = Level{};
        std::vector<std::int64_t>().swap(levels.back().parents);
        colour_with(levels.back(), std::move(lists));
        return false;
    }
    std::vector<std::uint32_t> coarse_along;
    if (!along.empty() && coarse.positions.size() >= sweeps::waved_vertices()) {
        coarse_along.assign(coarse.positions.size(), UINT32_MAX);
        const std::vector<std::int64_t>& parents = levels.back().parents;
        for (std::size_t v = 0; v < parents.size(); ++v) {
            std::uint32_t& first = coarse_along[static_cast<std::size_t>(parents[v])];
            first = std::min(first, along[v]);
        }
    }
    levels.push_back(std::move(coarse));
    // Level k is coloured now, and numbered for the sweeps at once: its
    // working lists come and go while the coarser levels do not exist
    // yet, which lowers the hierarchy's peak. Level 0 is numbered by the
    // driver (see `group_classes`), the top level not at all.
    const std::size_t k = levels.size() - 2;
    if (k == 0) {
        colour_with(levels[k], std::move(lists));
    } else {
        colour_in_space(levels, k, std::move(lists), along);
    }
    along = std::move(coarse_along);
    edges = std::move(next_edges);
    return true;
}

// Whether level 0 comes in rows: most of its edges join vertices numbered
// close together, as on a mesh numbered row by row. Then so do the coarse
// levels numbered in its order, and their sweeps can go in waves (see
// `plan_sweeps`), where along a space-filling curve the neighbours across its
// seams lie far apart in the sweep. Only asked where a coarse level would be
// large enough for waves.
template <typename E>
bool in_rows(const Level& level, const std::vector<E>& edges) {
    const std::size_t n = level.positions.size();
    if (n < 2 * sweeps::waved_vertices() || n > UINT32_MAX || edges.empty()) return false;
    const std::size_t close = n / 32;
    std::size_t near = 0;
    for (const auto& [a, b] : edges) near += static_cast<std::size_t>(a > b ? a - b : b - a) <= close;
    return near >= edges.size() - edges.size() / 8;
}

}  // namespace

std::vector<Level> hierarchy(Level level, std::uint64_t min_vertices, std::uint64_t max_levels) {
    // A level's colouring depends only on its vertex count and its edges, and
    // those are final once the next level has been built from it (or refused), so
    // each level is coloured right then, from the neighbour lists its
    // coarsening made. Its edge list is read by nothing after those lists and
    // the coarsening releases it at once: on a large request it is a good part
    // of the peak memory.
    HeapReuse reuse;
    std::vector<Level> levels;
    levels.push_back(std::move(level));
    // Constraint directions are read only for a constrained vertex: the
    // coarsening copies those of types 1 and 2, the orientation those of every
    // type but 0. A level without one gives its list back before it is
    // coarsened, which on a large request lowers the hierarchy's peak.
    auto release_unconstrained = [](Level& l) {
        const auto& types = l.constraint_types;
        if (std::all_of(types.begin(), types.end(), [](std::int64_t t) { return t == 0; })) {
            std::vector<Vec3>().swap(l.constraint_dirs);
        }
    };
    // The last level's edges, where they are kept in 32 bits (level 0's as
    // the request reader may give them).
    std::vector<NarrowEdge> edges = std::move(levels[0].narrow_edges);
    // Each vertex's place in level 0's order, carried down the levels where
    // level 0 comes in rows.
    std::vector<std::uint32_t> along;
    if (edges.empty() ? in_rows(levels[0], levels[0].edges) : in_rows(levels[0], edges)) {
        along.resize(levels[0].positions.size());
        for (std::size_t v = 0; v < along.size(); ++v) along[v] = static_cast<std::uint32_t>(v);
    }
    bool top_coloured = false;
    while (!top_coloured && levels.back().positions.size() > min_vertices && levels.size() < max_levels) {
        release_unconstrained(levels.back());
        const std::size_t m = edges.empty() ? levels.back().edges.size() : edges.size();
        top_coloured = narrow_colouring(levels.back().positions.size(), m)
                           ? !coarsen_and_colour<std::int32_t>(levels, along, edges)
                           : !coarsen_and_colour<std::int64_t>(levels, along, edges);
    }
    if (!top_coloured) {
        if (edges.empty()) {
            colour_from(levels.back(), levels.back().edges);
        } else {
            colour_from(levels.back(), edges);
        }
    }
    release_unconstrained(levels.back());
    return levels;
}

namespace detail {

void colour_level(Level& level) { colour_from(level, level.edges); }

void coarsen(Level& fine, Level& coarse) {
    if (narrow_colouring(fine.positions.size(), fine.edges.size())) {
        coarsen_with<std::int32_t>(fine, fine.edges, coarse, nullptr, false);
    } else {
        coarsen_with<std::int64_t>(fine, fine.edges, coarse, nullptr, false);
    }
}

void force_portable_hierarchy(bool portable) { hierarchy_steps::portable_only = portable; }

}  // namespace detail

}  // namespace quad
