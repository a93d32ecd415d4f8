// Lane dispatch (see lanes.h) and the 2- and 4-lane kernels.
#include "lanes.h"

#include <algorithm>
#include <cmath>

#include "sweep.h"

namespace quad {
namespace {

using namespace sweeps;

// Bytes per vertex of level 0 that a level's position sweeps may spend on the
// cache below. Level 0's whole cache would take about 146 (24 bytes and a
// quarter for each of six neighbours) and lift the run past its memory aim of
// 512 bytes per vertex; within this budget the run peaks, in the position
// solve, at about 500 on the benchmark's 200,000-vertex torus. The coarser
// levels gain the most: with more colour classes, each recomputation there
// gathers from more of memory.
constexpr double pairing_cache_bytes = 96.0;

#if defined(__x86_64__) || defined(__i386__)
void sweep_positions_avx512(const Colour& colour, const std::int64_t* order, const PositionView& view,
                            PairingCache cache, std::vector<double>& scratch) {
    sweeps::positions_avx512(colour, order, view, cache, scratch);
}

void sweep_orientation_avx512(const Colour& colour, const std::int64_t* order, const OrientationView& view,
                              std::vector<double>& scratch) {
    sweeps::orientation_avx512(colour, order, view, scratch);
}

void sweep_positions_avx2(const Colour& colour, const std::int64_t* order, const PositionView& view, PairingCache cache,
                          std::vector<double>& scratch) {
    sweeps::positions_avx2(colour, order, view, cache, scratch);
}

void sweep_orientation_avx2(const Colour& colour, const std::int64_t* order, const OrientationView& view,
                            std::vector<double>& scratch) {
    sweeps::orientation_avx2(colour, order, view, scratch);
}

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
void sweep_positions_avx512(const Colour& c, const std::int64_t* o, const PositionView& v, PairingCache p,
                            std::vector<double>& s) {
    Lanes<2>::positions(c, o, v, p, s);
}
void sweep_orientation_avx512(const Colour& c, const std::int64_t* o, const OrientationView& v,
                              std::vector<double>& s) {
    Lanes<2>::orientation(c, o, v, s);
}
void sweep_positions_avx2(const Colour& c, const std::int64_t* o, const PositionView& v, PairingCache p,
                          std::vector<double>& s) {
    Lanes<2>::positions(c, o, v, p, s);
}
void sweep_orientation_avx2(const Colour& c, const std::int64_t* o, const OrientationView& v, std::vector<double>& s) {
    Lanes<2>::orientation(c, o, v, s);
}

bool have_avx2() { return false; }

bool have_avx512() { return false; }
#endif

void sweep_positions_base(const Colour& colour, const std::int64_t* order, const PositionView& view, PairingCache cache,
                          std::vector<double>& scratch) {
    Lanes<2>::positions(colour, order, view, cache, scratch);
}

void sweep_orientation_base(const Colour& colour, const std::int64_t* order, const OrientationView& view,
                            std::vector<double>& scratch) {
    Lanes<2>::orientation(colour, order, view, scratch);
}

int forced_width = 0;
bool always_keep_pairings = false;

// The positions in a colour class of its vertices, in groups of `width` with
// one neighbour count each, so that the vertices sharing vector lanes have lists
// of one length and no lane idles through another's longer list. A group is
// formed as soon as enough vertices of its count have been met in class order:
// the sweep then still walks through memory in order, where sorting the whole
// class by count made each rarer count a pass of its own over all of memory.
// The groups left incomplete follow at the end, by count. No two vertices of a
// class are neighbours, so the order within a class does not change a single
// bit. Empty where every vertex of the class has the same count.
std::vector<std::int64_t> lane_order(const Colour& colour, int width) {
    const std::size_t count = colour.vertices.size();
    auto degree = [&](std::size_t i) {
        return static_cast<std::size_t>(std::min(colour.offsets[i + 1] - colour.offsets[i], max_lane_degree + 1));
    };
    bool even = true;
    for (std::size_t i = 1; i < count && even; ++i) even = degree(i) == degree(0);
    if (even) return {};
    std::vector<std::int64_t> order;
    order.reserve(count);
    std::vector<std::vector<std::int64_t>> pending(static_cast<std::size_t>(max_lane_degree) + 2);
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::int64_t>& group = pending[degree(i)];
        group.push_back(static_cast<std::int64_t>(i));
        if (group.size() == static_cast<std::size_t>(width)) {
            order.insert(order.end(), group.begin(), group.end());
            group.clear();
        }
    }
    for (const std::vector<std::int64_t>& group : pending) order.insert(order.end(), group.begin(), group.end());
    return order;
}

}  // namespace

namespace sweeps {

std::vector<std::vector<std::int64_t>> lane_orders(const Level& level, int width) {
    std::vector<std::vector<std::int64_t>> orders;
    orders.reserve(level.colours.size());
    for (const Colour& colour : level.colours) orders.push_back(lane_order(colour, width));
    return orders;
}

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
    return width == 8 ? sweep_positions_avx512 : width == 4 ? sweep_positions_avx2 : sweep_positions_base;
}

// The entry slots the position kernel of `width` lanes walks through in one
// class: the lanes' groups as `next_group` forms them (vertices with neighbours,
// at most `max_lane_degree` of them), each as many slots as its longest list.
std::size_t pairing_slots(const Colour& colour, const std::int64_t* order, int width) {
    std::size_t slots = 0;
    std::int64_t most = 0;
    int lanes = 0;
    for (std::size_t idx = 0; idx < colour.vertices.size(); ++idx) {
        const std::size_t i = order != nullptr ? static_cast<std::size_t>(order[idx]) : idx;
        const std::int64_t deg = colour.offsets[i + 1] - colour.offsets[i];
        if (deg == 0 || deg > max_lane_degree) continue;
        most = std::max(most, deg);
        if (++lanes == width) {
            slots += static_cast<std::size_t>(most);
            most = 0;
            lanes = 0;
        }
    }
    return slots + static_cast<std::size_t>(most);
}

OrientationSweep orientation_sweep() {
    const int width = sweep_width();
    return width == 8 ? sweep_orientation_avx512 : width == 4 ? sweep_orientation_avx2 : sweep_orientation_base;
}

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

void force_pairing_cache(bool always) { always_keep_pairings = always; }

}  // namespace detail

}  // namespace quad
