// Lane dispatch (see lanes.h) and the 2- and 4-lane kernels.
#include "lanes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <queue>
#include <stdexcept>

#include "sweep.h"

namespace quad {
namespace {

using namespace sweeps;

// Bytes per vertex of level 0 that a level's position sweeps may spend on
// their pairing cache (see `PairingCache`), 16 bytes and a quarter for each
// neighbour entry kept. On a mesh of six neighbours a vertex, level 0's whole
// cache takes about 98, so every level of such a mesh keeps all of it: the run
// peaks, in the position solve, at about 460 bytes per vertex on the
// benchmark's 200,000-vertex torus, within its memory aim of 512. Where a
// level needs more, its classes beyond the budget work their frame coordinates
// out again in every sweep; the coarser levels gain the most from keeping
// them, as with more colour classes each recomputation there gathers from more
// of memory.
constexpr double pairing_cache_bytes = 100.0;

#if defined(__x86_64__) || defined(__i386__)
bool have_avx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// The 8-lane kernels are built for these three together.
bool have_avx512() {
    static const bool avx512 =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    return avx512;
}
#else
// Elsewhere only the two-lane kernels are built.
bool have_avx2() { return false; }

bool have_avx512() { return false; }
#endif

void sweep_positions_base(const LaneClass& lane_class, const SweepStep& step, const PositionView& view,
                          PairingCache cache, std::vector<double>& scratch) {
    Lanes<2>::positions(lane_class, step, view, cache, scratch);
}

void sweep_orientation_base(const LaneClass& lane_class, const SweepStep& step, const OrientationView& view,
                            std::vector<double>& scratch) {
    Lanes<2>::orientation(lane_class, step, view, scratch);
}

int forced_width = 0;
bool always_keep_pairings = false;
bool always_wide = false;
int forced_step_groups = 0;
std::uint32_t forced_wave_sweeps = 0;
std::size_t forced_waved_vertices = 0;

// Groups of a class a sweep step takes (see `SweepStep`): some hundred
// vertices, enough that a step's fixed costs are small beside its updates, few
// enough that the classes' fronts stay close together.
constexpr std::size_t step_groups = 16;
// Beyond this many classes a level is swept class by class: working out the
// steps' order looks through every class for each step, and only levels of
// very uneven degree have so many.
constexpr std::size_t most_interleaved_classes = 64;
// Sweeps a wave takes together where the next sweep can follow close behind
// the one before (see `take_in_waves`): on a level larger than the caches,
// what a stretch holds is then read from memory once for all of them rather
// than once a sweep.
constexpr std::uint32_t wave_sweeps = 4;
// A sweep follows close behind where, for most steps, fewer than this share of
// a sweep's steps come between the step and itself in the next sweep.
constexpr std::size_t close_behind = 8;

// The positions in a colour class of its vertices in the order of its lane
// groups (see `form_lane_groups`), with `window`. No two vertices of a class
// are neighbours, so the order within a class does not change a single bit.
// Empty where every vertex of the class has the same count.
std::vector<std::int64_t> lane_order(const Colour& colour, int width, std::size_t window) {
    const std::size_t count = colour.vertices.size();
    auto degree = [&](std::size_t i) {
        return std::min(colour.offsets[i + 1] - colour.offsets[i], max_lane_degree + 1);
    };
    bool even = true;
    for (std::size_t i = 1; i < count && even; ++i) even = degree(i) == degree(0);
    if (even) return {};
    std::vector<std::int64_t> order(count);
    std::int64_t* to = order.data();
    std::vector<std::vector<std::size_t>> pending;
    form_lane_groups(
        count, width, window, degree, [&](std::size_t i) { *to++ = static_cast<std::int64_t>(i); }, pending);
    return order;
}

// The rows of a group of `width` lanes that all have `most` neighbours,
// written from `to` on: neighbour k of every lane, k from 0. `highest` takes
// the greatest of them. With the lane count known, the lists are read as they
// lie and the rows written whole, where the general case works out at every
// entry whether the lane has a neighbour k.
template <std::size_t width, typename I>
I* even_rows(const Colour& colour, const std::size_t* lane, std::int64_t most, I* to, std::int64_t& highest) {
    constexpr std::size_t ahead = 256;
    const std::int64_t* list[width];
    for (std::size_t l = 0; l < width; ++l) {
        list[l] = colour.neighbours.data() + colour.offsets[lane[l]];
        // The groups mostly take the class's lists in order: what the groups
        // a few ahead read is requested now.
        __builtin_prefetch(list[l] + ahead);
    }
    // A greatest number a lane, so that the lanes' comparisons do not wait
    // on one another.
    std::int64_t high[width];
    for (std::size_t l = 0; l < width; ++l) high[l] = highest;
    for (std::int64_t k = 0; k < most; ++k) {
#pragma GCC unroll 8
        for (std::size_t l = 0; l < width; ++l) {
            const std::int64_t w = list[l][k];
            high[l] = std::max(high[l], w);
            to[l] = static_cast<I>(w);
        }
        to += width;
    }
    for (std::size_t l = 0; l < width; ++l) highest = std::max(highest, high[l]);
    return to;
}

// Writes one class's groups of `width` lanes into `out` (see `group`), its
// vertices taken in `lane_order` with `window`; those with too many neighbours
// for the lanes go to `alone`. `last` is the level's last vertex. Gives back
// the groups' rows of neighbours, their longest lists summed, and the groups'
// count.
template <typename I>
void lay_out(const Colour& colour, int width, std::size_t window, std::int64_t last, std::vector<I>& out,
             std::vector<std::int64_t>& alone, std::size_t& rows, std::size_t& groups) {
    const std::vector<std::int64_t> order = lane_order(colour, width, window);
    const std::size_t count = colour.vertices.size();
    auto at = [&](std::size_t idx) { return order.empty() ? idx : static_cast<std::size_t>(order[idx]); };
    auto degree = [&](std::size_t i) { return colour.offsets[i + 1] - colour.offsets[i]; };
    // Sized exactly first, as level 0's layout is one of the run's larger arrays.
    std::size_t size = 0;
    rows = 0;
    groups = 0;
    for (std::size_t idx = 0; idx < count;) {
        std::int64_t most = 0;
        int lanes = 0;
        for (; idx < count && lanes < width; ++idx) {
            const std::int64_t deg = degree(at(idx));
            if (deg > max_lane_degree) continue;
            most = std::max(most, deg);
            ++lanes;
        }
        if (lanes > 0) {
            size += group::size(width, most);
            rows += static_cast<std::size_t>(most);
            ++groups;
        }
    }
    // Written through a pointer into the sized list: appending number by
    // number checked the room at each of them.
    out.resize(size);
    I* to = out.data();
    std::vector<std::size_t> lane(static_cast<std::size_t>(width));
    for (std::size_t idx = 0; idx < count;) {
        int lanes = 0;
        for (; idx < count && lanes < width; ++idx) {
            const std::size_t i = at(idx);
            const std::int64_t deg = degree(i);
            if (deg > max_lane_degree) {
                alone.push_back(colour.vertices[i]);
                alone.push_back(deg);
                alone.insert(alone.end(), colour.neighbours.begin() + colour.offsets[i],
                             colour.neighbours.begin() + colour.offsets[i + 1]);
                continue;
            }
            lane[static_cast<std::size_t>(lanes++)] = i;
        }
        if (lanes == 0) break;
        for (int l = lanes; l < width; ++l) lane[static_cast<std::size_t>(l)] = lane[0];
        std::int64_t most = 0;
        bool ragged = false;
        for (std::size_t i : lane) {
            most = std::max(most, degree(i));
            ragged |= degree(i) != degree(lane[0]);
        }
        // Every number the group holds is one of its vertices or one of
        // their neighbours, and each of those is among them: whether all lie
        // before the level's last vertex is read off the numbers as written.
        std::int64_t highest = 0;
        I* const head = to;
        to += group::head;
        for (std::size_t i : lane) {
            highest = std::max(highest, colour.vertices[i]);
            *to++ = static_cast<I>(colour.vertices[i]);
        }
        for (std::size_t i : lane) *to++ = static_cast<I>(degree(i));
        if (!ragged && most > 0 && width == 8) {
            to = even_rows<8>(colour, lane.data(), most, to, highest);
        } else if (!ragged && most > 0 && width == 4) {
            to = even_rows<4>(colour, lane.data(), most, to, highest);
        } else {
            for (std::int64_t k = 0; k < std::max<std::int64_t>(most, 1); ++k) {
                for (std::size_t i : lane) {
                    const std::int64_t begin = colour.offsets[i];
                    const std::int64_t w = k < degree(i)   ? colour.neighbours[begin + k]
                                           : degree(i) > 0 ? colour.neighbours[begin]
                                                           : colour.vertices[i];
                    highest = std::max(highest, w);
                    *to++ = static_cast<I>(w);
                }
            }
        }
        const bool rows = highest < last;
        head[0] = static_cast<I>(lanes | (rows ? group::whole_rows : 0) | (ragged ? group::ragged : 0));
        head[1] = static_cast<I>(most);
    }
}

// Calls `visit(vertex, count, row)` for each real lane of the group at `at`,
// `row` pointing at the lane's first neighbour (the next ones follow `width`
// apart); returns the end of the group.
template <typename I, typename Visit>
const I* each_lane(const I* at, int width, Visit visit) {
    const int lanes = static_cast<int>(at[0] & group::lane_count);
    const I* v = at + group::head;
    const I* deg = v + width;
    const I* rows = v + 2 * width;
    for (int l = 0; l < lanes; ++l) visit(static_cast<std::size_t>(v[l]), static_cast<std::int64_t>(deg[l]), rows + l);
    return at + group::size(width, at[1]);
}

// Requests the lines of a layout some way ahead of a walk through its groups:
// where each group starts is known only once the one before it has been
// read, and without the requests each step of the walk waited on memory.
template <typename I>
struct LinesAhead {
    static constexpr std::size_t line = 64 / sizeof(I);
    static constexpr std::size_t distance = 4096 / sizeof(I);
    const I* requested;
    void operator()(const I* at) {
        for (; requested < at + distance; requested += line) __builtin_prefetch(requested);
    }
};

// Calls `visit(vertex, count, neighbours, stride)` for each vertex of `step`.
template <typename I, typename Visit>
void each_step_vertex(const std::vector<LaneClass>& classes, const std::vector<I> LaneClass::*layout, int width,
                      const SweepStep& step, Visit visit) {
    const LaneClass& lane_class = classes[step.colour];
    if (step.alone) {
        const std::vector<std::int64_t>& alone = lane_class.alone;
        for (const std::int64_t* at = alone.data(); at != alone.data() + alone.size(); at += 2 + at[1]) {
            visit(static_cast<std::size_t>(at[0]), at[1], at + 2, 1);
        }
        return;
    }
    const I* const start = (lane_class.*layout).data();
    // The steps of a class mostly come one after the other: what lies just
    // ahead of this one was requested by the one before.
    LinesAhead<I> ahead{start + step.begin + LinesAhead<I>::distance};
    for (const I* at = start + step.begin; at != start + step.end;) {
        ahead(at);
        at =
            each_lane(at, width, [&](std::size_t v, std::int64_t count, const I* row) { visit(v, count, row, width); });
    }
}

// The stretches of every class, the order a sweep takes them in (see
// `SweepStep`), and the order several sweeps in a row take them in.
struct StepPlan {
    std::vector<SweepStep> steps;
    std::vector<SweepTurn> wave;
    std::uint32_t sweeps = 1;  // in the wave
};

// Links between steps in compressed row form: those of step s are
// `to[first[s]] .. to[first[s + 1]]`.
struct StepLinks {
    std::vector<std::size_t> first;
    std::vector<std::uint32_t> to;
};

// The order in which `depth` sweeps in a row take the steps of one sweep
// (`order`): a step of a later sweep runs as soon as the values it reads are
// ready, long before the earlier sweep has ended, so that what a stretch of
// the level holds is still in the caches when the next sweep comes by.
// `links` holds, for each step, the steps of other classes that hold a
// neighbour of its vertices or have one of its vertices as a neighbour. In
// each sweep the step of the earlier class of two linked steps comes first,
// and the later class's step comes before the earlier class's step of the next
// sweep; each step also follows itself in the sweep before. Every order that
// keeps these gives each update the values the sweeps one after the other give
// it. Of the steps that may run, the one earliest in the sweep runs first, of
// those the one of the latest sweep.
std::vector<SweepTurn> take_in_waves(const std::vector<SweepStep>& order, const StepLinks& links, std::uint32_t depth) {
    const std::size_t count = order.size();
    std::vector<std::uint32_t> earlier(count, 0);
    std::vector<std::uint32_t> later(count, 0);
    for (std::size_t s = 0; s < count; ++s) {
        for (std::size_t l = links.first[s]; l < links.first[s + 1]; ++l) {
            ++(order[links.to[l]].colour < order[s].colour ? earlier[s] : later[s]);
        }
    }
    std::vector<std::uint32_t> waiting(count * depth);
    for (std::uint32_t k = 0; k < depth; ++k) {
        for (std::size_t s = 0; s < count; ++s) waiting[k * count + s] = earlier[s] + (k > 0 ? later[s] + 1 : 0);
    }
    std::vector<SweepTurn> wave;
    wave.reserve(count * depth);
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> ready;
    auto key = [&](std::uint32_t k, std::size_t s) { return static_cast<std::uint64_t>(s) * depth + (depth - 1 - k); };
    auto release = [&](std::uint32_t k, std::size_t s) {
        if (--waiting[k * count + s] == 0) ready.push(key(k, s));
    };
    for (std::size_t s = 0; s < count; ++s) {
        if (earlier[s] == 0) ready.push(key(0, s));
    }
    while (!ready.empty()) {
        const std::uint64_t top = ready.top();
        ready.pop();
        const std::size_t s = static_cast<std::size_t>(top / depth);
        const std::uint32_t k = depth - 1 - static_cast<std::uint32_t>(top % depth);
        wave.push_back({static_cast<std::uint32_t>(s), k});
        for (std::size_t l = links.first[s]; l < links.first[s + 1]; ++l) {
            const std::size_t t = links.to[l];
            if (order[t].colour > order[s].colour) {
                release(k, t);
            } else if (k + 1 < depth) {
                release(k + 1, t);
            }
        }
        if (k + 1 < depth) release(k + 1, s);
    }
    if (wave.size() != count * depth) throw std::logic_error("the sweeps' steps wait for one another");
    return wave;
}

// Whether the next sweep of a wave mostly follows close behind the one before:
// where most of its steps wait for most of that sweep, the wave would only
// take the sweeps' far ends together. So it is on the finest level of a mesh
// numbered row by row, but not on a level numbered along a space-filling
// curve: its neighbours across the curve's seams lie far apart in the sweep,
// and with them, step by step, all the rest.
bool follows_closely(const std::vector<SweepTurn>& wave, std::size_t count) {
    std::vector<std::size_t> first_place(count);
    std::vector<std::size_t> lag;
    lag.reserve(count);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        if (wave[i].sweep == 0) first_place[wave[i].step] = i;
        if (wave[i].sweep == 1) lag.push_back(i - first_place[wave[i].step]);
    }
    std::nth_element(lag.begin(), lag.begin() + static_cast<std::ptrdiff_t>(count / 2), lag.end());
    return lag[count / 2] * close_behind < count;
}

// Each class with neighbour entries cut into steps of `groups` groups (0: the
// class whole), its vertices that update alone one step more at its end. With
// `even`, every class is cut into as many steps as the largest one takes, so
// that a step of a smaller class spans no more of the sweep than one of the
// largest.
template <typename I>
std::vector<SweepStep> cut_into_steps(const std::vector<LaneClass>& classes, const std::vector<I> LaneClass::*layout,
                                      int width, std::size_t groups, bool even) {
    const std::size_t class_count = classes.size();
    std::size_t most_groups = 0;
    for (const LaneClass& lane_class : classes) most_groups = std::max(most_groups, lane_class.groups);
    std::vector<SweepStep> steps;
    for (std::size_t c = 0; c < class_count; ++c) {
        const LaneClass& lane_class = classes[c];
        if (lane_class.entries == 0) continue;
        const std::size_t count =
            groups == 0 ? 1
                        : std::max<std::size_t>(1, ((even ? most_groups : lane_class.groups) + groups - 1) / groups);
        const I* const start = (lane_class.*layout).data();
        const I* at = start;
        LinesAhead<I> ahead{start};
        std::size_t slot = 0;
        std::size_t taken = 0;
        for (std::size_t i = 1; i <= count; ++i) {
            const std::size_t until =
                even || groups == 0 ? lane_class.groups * i / count : std::min(lane_class.groups, i * groups);
            if (until == taken) continue;
            SweepStep step{.colour = static_cast<std::uint32_t>(c), .begin = static_cast<std::size_t>(at - start)};
            step.slot = slot;
            for (; taken < until; ++taken) {
                ahead(at);
                slot += static_cast<std::size_t>(at[1]);
                at += group::size(width, at[1]);
            }
            step.end = static_cast<std::size_t>(at - start);
            steps.push_back(step);
        }
        if (!lane_class.alone.empty()) steps.push_back({.colour = static_cast<std::uint32_t>(c), .alone = true});
    }
    return steps;
}

// The links between steps: two steps of different classes are linked where
// one holds a neighbour of the other's vertices, both ways, once each.
template <typename I>
StepLinks link_steps(const std::vector<LaneClass>& classes, const std::vector<I> LaneClass::*layout, std::size_t n,
                     int width, const std::vector<SweepStep>& steps) {
    const std::size_t count = steps.size();
    // Each vertex's step; a vertex that no step updates has none.
    constexpr std::uint32_t none = UINT32_MAX;
    std::vector<std::uint32_t> step_of(n, none);
    for (std::size_t s = 0; s < count; ++s) {
        each_step_vertex(classes, layout, width, steps[s], [&](std::size_t v, std::int64_t, const auto*, int) {
            step_of[v] = static_cast<std::uint32_t>(s);
        });
    }
    // The steps of other classes that hold a neighbour of each step's vertices, once each.
    StepLinks reads;
    reads.first.assign(count + 1, 0);
    std::vector<std::uint32_t> seen(count, none);
    for (std::size_t s = 0; s < count; ++s) {
        const std::uint32_t here = static_cast<std::uint32_t>(s);
        each_step_vertex(classes, layout, width, steps[s],
                         [&](std::size_t, std::int64_t degree, const auto* neighbours, int stride) {
                             for (std::int64_t k = 0; k < degree; ++k) {
                                 const std::uint32_t t = step_of[static_cast<std::size_t>(neighbours[k * stride])];
                                 if (t == none || seen[t] == here || steps[t].colour == steps[s].colour) continue;
                                 seen[t] = here;
                                 reads.to.push_back(t);
                             }
                         });
        reads.first[s + 1] = reads.to.size();
    }
    // The same both ways.
    StepLinks links;
    links.first.assign(count + 1, 0);
    for (std::size_t s = 0; s < count; ++s) {
        for (std::size_t l = reads.first[s]; l < reads.first[s + 1]; ++l) {
            ++links.first[s + 1];
            ++links.first[reads.to[l] + 1];
        }
    }
    for (std::size_t s = 0; s < count; ++s) links.first[s + 1] += links.first[s];
    links.to.resize(links.first[count]);
    std::vector<std::size_t> fill(links.first.begin(), links.first.end() - 1);
    for (std::size_t s = 0; s < count; ++s) {
        for (std::size_t l = reads.first[s]; l < reads.first[s + 1]; ++l) {
            links.to[fill[s]++] = reads.to[l];
            links.to[fill[reads.to[l]]++] = static_cast<std::uint32_t>(s);
        }
    }
    std::fill(seen.begin(), seen.end(), none);
    std::size_t kept = 0;
    for (std::size_t s = 0; s < count; ++s) {
        const std::size_t begin = links.first[s];
        links.first[s] = kept;
        for (std::size_t l = begin; l < links.first[s + 1]; ++l) {
            const std::uint32_t t = links.to[l];
            if (seen[t] == s) continue;
            seen[t] = static_cast<std::uint32_t>(s);
            links.to[kept++] = t;
        }
    }
    links.first[count] = kept;
    links.to.resize(kept);
    return links;
}

// The order of one sweep, as places: of two linked steps, the earlier class's
// first. Of the steps whose links to earlier classes are all taken, the latest
// class's first in its class is taken next, so that the classes' fronts stay
// close together. With `in_class_order` a class's steps come in their order, so
// that the sweep walks through memory in order. Without, a step need not wait
// for the one before it in its class: where a neighbour lies far back in the
// sweep (across the seam of a closed surface, say), only the steps that hold
// it wait, and the next sweep of a wave can follow close behind.
std::vector<std::uint32_t> sweep_places(const std::vector<SweepStep>& steps, const StepLinks& links,
                                        std::size_t class_count, bool in_class_order) {
    const std::size_t count = steps.size();
    std::vector<std::uint32_t> waiting(count, 0);
    for (std::size_t s = 0; s < count; ++s) {
        for (std::size_t l = links.first[s]; l < links.first[s + 1]; ++l) {
            waiting[s] += steps[links.to[l]].colour < steps[s].colour;
        }
    }
    std::vector<std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>>> ready(class_count);
    for (std::size_t s = 0; s < count; ++s) {
        if (waiting[s] == 0) ready[steps[s].colour].push(static_cast<std::uint32_t>(s));
    }
    // The steps are numbered class by class, each class's in its order.
    std::vector<std::uint32_t> next(class_count, 0);
    for (std::size_t s = count; s-- > 0;) next[steps[s].colour] = static_cast<std::uint32_t>(s);
    auto may_go = [&](std::size_t c) { return !ready[c].empty() && (!in_class_order || ready[c].top() == next[c]); };
    std::vector<std::uint32_t> place(count);
    for (std::uint32_t p = 0; p < count; ++p) {
        std::size_t c = class_count;
        while (c > 0 && !may_go(c - 1)) --c;
        if (c == 0) throw std::logic_error("a sweep's steps wait for one another");
        const std::uint32_t s = ready[c - 1].top();
        ready[c - 1].pop();
        ++next[c - 1];
        place[s] = p;
        for (std::size_t l = links.first[s]; l < links.first[s + 1]; ++l) {
            const std::uint32_t t = links.to[l];
            if (steps[t].colour > steps[s].colour && --waiting[t] == 0) ready[steps[t].colour].push(t);
        }
    }
    return place;
}

// Each class with neighbour entries is cut into steps (see `cut_into_steps`),
// taken so that every update reads what it reads in the class by class order
// (see `sweep_places`). Where the next sweep can follow close behind, `depth`
// sweeps go together in a wave (see `take_in_waves`); elsewhere one sweep
// follows the other, each class's steps of `otherwise` groups in their order.
template <typename I>
StepPlan plan_steps(const std::vector<LaneClass>& classes, const std::vector<I> LaneClass::*layout, std::size_t n,
                    int width, std::size_t groups, std::uint32_t depth, std::size_t otherwise) {
    const std::size_t class_count = classes.size();
    // One sweep after the other, each taking the steps in `order`.
    auto one_by_one = [&](std::vector<SweepStep> order) {
        StepPlan plan;
        plan.wave.reserve(order.size());
        for (std::size_t s = 0; s < order.size(); ++s) plan.wave.push_back({static_cast<std::uint32_t>(s), 0});
        plan.steps = std::move(order);
        return plan;
    };
    if (groups == 0 || class_count <= 1 || class_count > most_interleaved_classes) {
        return one_by_one(cut_into_steps(classes, layout, width, otherwise, false));
    }
    auto in_places = [](const std::vector<SweepStep>& steps, const std::vector<std::uint32_t>& place) {
        std::vector<SweepStep> order(steps.size());
        for (std::size_t s = 0; s < steps.size(); ++s) order[place[s]] = steps[s];
        return order;
    };
    if (depth > 1) {
        const std::vector<SweepStep> steps = cut_into_steps(classes, layout, width, groups, true);
        const StepLinks links = link_steps(classes, layout, n, width, steps);
        const std::vector<std::uint32_t> place = sweep_places(steps, links, class_count, false);
        const std::size_t count = steps.size();
        // The links by places in the sweep.
        StepLinks by_place;
        by_place.first.assign(count + 1, 0);
        for (std::size_t s = 0; s < count; ++s) by_place.first[place[s] + 1] = links.first[s + 1] - links.first[s];
        for (std::size_t p = 0; p < count; ++p) by_place.first[p + 1] += by_place.first[p];
        by_place.to.resize(links.to.size());
        for (std::size_t s = 0; s < count; ++s) {
            std::uint32_t* to = by_place.to.data() + by_place.first[place[s]];
            for (std::size_t l = links.first[s]; l < links.first[s + 1]; ++l) *to++ = place[links.to[l]];
        }
        std::vector<SweepStep> order = in_places(steps, place);
        std::vector<SweepTurn> wave = take_in_waves(order, by_place, depth);
        if (forced_wave_sweeps != 0 || follows_closely(wave, count)) {
            return StepPlan{.steps = std::move(order), .wave = std::move(wave), .sweeps = depth};
        }
    }
    const std::vector<SweepStep> steps = cut_into_steps(classes, layout, width, otherwise, false);
    if (otherwise == 0) return one_by_one(steps);
    return one_by_one(
        in_places(steps, sweep_places(steps, link_steps(classes, layout, n, width, steps), class_count, true)));
}

}  // namespace

// Levels of fewer than `waved_vertices` are swept class by class: what the
// classes share then stays in the caches anyway, and the steps' order would
// cost more to work out than it saves. Levels of at least that many are swept
// in steps where the sweeps can go in waves (see `take_in_waves`), and those
// of twice as many in steps always.
void plan_sweeps(std::vector<Level>& levels, bool release_colours) {
    const int width = sweeps::sweep_width();
    const std::size_t waved = sweeps::waved_vertices();
    for (Level& level : levels) {
        if (level.lane_width == width) continue;
        const std::size_t n = level.positions.size();
        if (level.lane_width != 0 && level.colours.empty() && n > 0) {
            throw std::logic_error("the colour lists were released before the lanes' width changed");
        }
        const bool wide = always_wide || n > static_cast<std::size_t>(INT32_MAX);
        std::vector<LaneClass> classes(level.colours.size());
        for (std::size_t c = 0; c < classes.size(); ++c) {
            const Colour& colour = level.colours[c];
            LaneClass& lane_class = classes[c];
            lane_class.entries = colour.neighbours.size();
            const std::int64_t last = static_cast<std::int64_t>(n) - 1;
            const std::size_t window = n >= waved ? group_window(colour.vertices.size(), width) : 0;
            if (wide) {
                lay_out(colour, width, window, last, lane_class.wide, lane_class.alone, lane_class.rows,
                        lane_class.groups);
            } else {
                lay_out(colour, width, window, last, lane_class.narrow, lane_class.alone, lane_class.rows,
                        lane_class.groups);
            }
            if (release_colours) level.colours[c] = Colour{};
        }
        if (release_colours) std::vector<Colour>().swap(level.colours);
        const std::size_t groups = forced_step_groups > 0 ? static_cast<std::size_t>(forced_step_groups)
                                   : n >= waved           ? step_groups
                                                          : 0;
        const std::uint32_t depth = forced_wave_sweeps > 0 ? forced_wave_sweeps : wave_sweeps;
        // Levels of fewer than twice `waved` go class by class unless they go in waves.
        const std::size_t otherwise = forced_step_groups == 0 && n < 2 * waved ? 0 : groups;
        StepPlan plan = wide ? plan_steps(classes, &LaneClass::wide, n, width, groups, depth, otherwise)
                             : plan_steps(classes, &LaneClass::narrow, n, width, groups, depth, otherwise);
        level.sweep_steps = std::move(plan.steps);
        level.sweep_wave = std::move(plan.wave);
        level.wave_sweeps = plan.sweeps;
        level.lane_classes = std::move(classes);
        level.lane_width = width;
    }
}

namespace sweeps {

// Every kernel gives the same bits; both phases take the widest the CPU has.
int sweep_width() {
#if defined(__x86_64__) || defined(__i386__)
    return forced_width != 0 ? forced_width : have_avx512() ? 8 : have_avx2() ? 4 : 2;
#else
    return 2;  // the only kernel built elsewhere
#endif
}

PositionSweep position_sweep() {
    const int width = sweep_width();
    return width == 8 ? positions_avx512 : width == 4 ? positions_avx2 : sweep_positions_base;
}

OrientationSweep orientation_sweep() {
    const int width = sweep_width();
    return width == 8 ? orientation_avx512 : width == 4 ? orientation_avx2 : sweep_orientation_base;
}

std::size_t waved_vertices() { return forced_waved_vertices != 0 ? forced_waved_vertices : std::size_t{1} << 17; }

std::size_t pairing_slots(const LaneClass& lane_class) { return lane_class.rows; }

double pairing_cache_budget() { return always_keep_pairings ? HUGE_VAL : pairing_cache_bytes; }

}  // namespace sweeps

namespace detail {

std::vector<int> sweep_widths() {
    std::vector<int> widths = {2};
    if (have_avx2()) widths.push_back(4);
    if (have_avx512()) widths.push_back(8);
    return widths;
}

void force_sweep_width(int lanes) { forced_width = lanes; }

void round_in_lanes(int lanes, std::size_t count, const double* t_i, const double* t_j, const double* s, double* i,
                    double* j) {
    if (lanes == 8) return round_avx512(count, t_i, t_j, s, i, j);
    if (lanes == 4) return round_avx2(count, t_i, t_j, s, i, j);
    Lanes<2>::round(count, t_i, t_j, s, i, j);
}

void round_frames_in_lanes(int lanes, std::size_t count, const Vec3* m, const Vec3* y, const Vec3* o, const Vec3* t,
                           const double* s, double* i, double* j, bool* sure) {
    if (lanes == 8) return round_frames_avx512(count, m, y, o, t, s, i, j, sure);
    if (lanes == 4) return round_frames_avx2(count, m, y, o, t, s, i, j, sure);
    Lanes<2>::round_frames(count, m, y, o, t, s, i, j, sure);
}

void force_pairing_cache(bool always) { always_keep_pairings = always; }

void force_wide_numbers(bool wide) { always_wide = wide; }

void force_step_groups(int groups) { forced_step_groups = groups; }

void force_waved_vertices(std::size_t vertices) { forced_waved_vertices = vertices; }

void force_wave_sweeps(int sweeps) { forced_wave_sweeps = static_cast<std::uint32_t>(std::max(sweeps, 0)); }

}  // namespace detail

}  // namespace quad
