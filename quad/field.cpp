#include "field.h"
#include "sweep.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

// The answer is defined to the last bit; these would silently change it.
#if defined(__FAST_MATH__)
#error "kelda-quad must not be built with fast-math"
#endif
#if FLT_EVAL_METHOD != 0
#error "kelda-quad needs binary64 arithmetic without wider intermediates"
#endif
static_assert(std::numeric_limits<double>::is_iec559, "kelda-quad needs IEEE 754 binary64");

namespace quad {
namespace {

constexpr double area_floor = 1e-300;

double lift(double x) { return std::max(x, area_floor); }

// Sort keys may be NaN (zero areas with orthogonal normals, non-finite input);
// they go last so that the orders are total. Each key becomes an unsigned code
// in the same order, numerically equal keys (-0 and +0 included) sharing one,
// and the indices are sorted by code with ties kept in ascending index order.
std::uint64_t ascending_code(double x) {
    if (std::isnan(x)) return UINT64_MAX;
    if (x == 0) x = 0.0;
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

std::uint64_t descending_code(double x) { return std::isnan(x) ? UINT64_MAX : ~ascending_code(x); }

using KeyedIndex = std::pair<std::uint64_t, std::uint64_t>;

// Sorts by a 64-bit key and keeps entries of equal key in their order: a least
// significant digit radix sort, 16 bits a pass, skipping the passes in which
// every entry has the same digit. Short lists go to the library's stable sort.
template <typename T, typename KeyOf>
void sort_by_key(std::vector<T>& items, KeyOf key_of) {
    const std::size_t n = items.size();
    if (n < 4096) {
        std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return key_of(a) < key_of(b); });
        return;
    }
    std::vector<T> buffer(n);
    std::vector<std::size_t> count(1 << 16);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(count.begin(), count.end(), 0);
        for (const T& item : items) ++count[(key_of(item) >> shift) & 0xffff];
        if (count[(key_of(items[0]) >> shift) & 0xffff] == n) continue;
        std::size_t sum = 0;
        for (std::size_t& c : count) {
            std::size_t here = c;
            c = sum;
            sum += here;
        }
        for (const T& item : items) buffer[count[(key_of(item) >> shift) & 0xffff]++] = item;
        items.swap(buffer);
    }
}

// Projects a copied direction into the tangent plane of its coarse normal;
// reports the projected length so that the caller can judge degeneracy.
Vec3 tangent_unit(const Vec3& d, const Vec3& n, double& len) {
    Vec3 t = tangent(d, n);
    len = length(t);
    if (len > degenerate_length) return scaled(t, 1.0 / len);
    return {0.0, 0.0, 0.0};
}
}  // namespace

// ---------------------------------------------------------------- generator

Rng::Rng(std::uint64_t seed) : state(seed * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL) {}

std::uint64_t Rng::next() {
    state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double Rng::uniform() { return static_cast<double>(next() >> 11) * 1.1102230246251565e-16; }

double Rng::normal() {
    double u1 = uniform();
    double u2 = uniform();
    double r = std::sqrt(-2.0 * std::log(std::max(u1, 1e-300)));
    return r * std::cos(u2 * 6.283185307179586);
}

// ---------------------------------------------------------------- hierarchy

namespace detail {

void colour_level(Level& level) {
    const std::size_t n = level.positions.size();
    const auto& edges = level.edges;

    std::vector<std::int64_t> start(n + 1, 0);
    for (const auto& [a, b] : edges) {
        start[a + 1] += 1;
        start[b + 1] += 1;
    }
    for (std::size_t v = 0; v < n; ++v) start[v + 1] += start[v];

    std::vector<std::int64_t> adjacency(n == 0 ? 0 : start[n]);
    {
        std::vector<std::int64_t> cursor(start.begin(), start.begin() + n);
        for (const auto& [a, b] : edges) adjacency[cursor[a]++] = b;
        for (const auto& [a, b] : edges) adjacency[cursor[b]++] = a;
    }

    std::vector<std::int64_t> colour(n, -1);
    std::vector<unsigned char> mask;
    std::int64_t k = 0;
    for (std::size_t v = 0; v < n; ++v) {
        mask.assign(static_cast<std::size_t>(k) + 1, 0);
        for (std::int64_t e = start[v]; e < start[v + 1]; ++e) {
            std::int64_t c = colour[adjacency[e]];
            if (c >= 0) mask[c] = 1;
        }
        std::int64_t c = 0;
        while (mask[c] != 0) ++c;
        colour[v] = c;
        k = std::max(k, c + 1);
    }

    // Sized exactly first: the classes of level 0 hold as many entries as the
    // adjacency itself, and growth by doubling would waste up to half of it.
    std::vector<std::size_t> class_vertices(k, 0), class_entries(k, 0);
    for (std::size_t v = 0; v < n; ++v) {
        class_vertices[colour[v]] += 1;
        class_entries[colour[v]] += start[v + 1] - start[v];
    }
    level.colours.assign(k, Colour{});
    for (std::int64_t c = 0; c < k; ++c) {
        Colour& K = level.colours[c];
        K.vertices.reserve(class_vertices[c]);
        K.offsets.reserve(class_vertices[c] + 1);
        K.neighbours.reserve(class_entries[c]);
        K.offsets.push_back(0);
    }
    for (std::size_t v = 0; v < n; ++v) {
        Colour& K = level.colours[colour[v]];
        K.vertices.push_back(static_cast<std::int64_t>(v));
        K.neighbours.insert(K.neighbours.end(), adjacency.begin() + start[v], adjacency.begin() + start[v + 1]);
        K.offsets.push_back(static_cast<std::int64_t>(K.neighbours.size()));
    }
}

void coarsen(Level& fine, Level& coarse) {
    const std::size_t n = fine.positions.size();
    const std::size_t m = fine.edges.size();

    // Edge scores: similar normals and similar areas merge first.
    // Edge order: by descending score, equal scores in ascending edge index.
    std::vector<KeyedIndex> edge_order(m);
    for (std::size_t e = 0; e < m; ++e) {
        auto [a, b] = fine.edges[e];
        double Aa = fine.areas[a];
        double Ab = fine.areas[b];
        double r = std::max(Aa / lift(Ab), Ab / lift(Aa));
        edge_order[e] = {descending_code(dot(fine.normals[a], fine.normals[b]) / r), e};
    }
    sort_by_key(edge_order, [](const KeyedIndex& e) { return e.first; });

    std::vector<std::int64_t> parent(n, -1);
    std::int64_t k = 0;
    for (const auto& [code, e] : edge_order) {
        auto [a, b] = fine.edges[e];
        if (parent[a] == -1 && parent[b] == -1) {
            parent[a] = k;
            parent[b] = k;
            ++k;
        }
    }
    std::vector<KeyedIndex>().swap(edge_order);
    for (std::size_t v = 0; v < n; ++v) {
        if (parent[v] == -1) parent[v] = k++;
    }
    const std::size_t nc = static_cast<std::size_t>(k);

    coarse.areas.assign(nc, 0.0);
    coarse.positions.assign(nc, Vec3{0.0, 0.0, 0.0});
    coarse.normals.assign(nc, Vec3{0.0, 0.0, 0.0});
    for (std::size_t v = 0; v < n; ++v) {
        std::int64_t c = parent[v];
        double A = fine.areas[v];
        const Vec3& p = fine.positions[v];
        const Vec3& nv = fine.normals[v];
        coarse.areas[c] += A;
        Vec3& cp = coarse.positions[c];
        cp.x += A * p.x;
        cp.y += A * p.y;
        cp.z += A * p.z;
        Vec3& cn = coarse.normals[c];
        cn.x += A * nv.x;
        cn.y += A * nv.y;
        cn.z += A * nv.z;
    }
    for (std::size_t c = 0; c < nc; ++c) {
        coarse.positions[c] = scaled(coarse.positions[c], 1.0 / lift(coarse.areas[c]));
        coarse.normals[c] = scaled(coarse.normals[c], 1.0 / lift(length(coarse.normals[c])));
    }

    coarse.edges.clear();
    {
        std::size_t kept = 0;
        for (const auto& [a, b] : fine.edges) kept += parent[a] != parent[b] ? 1 : 0;
        coarse.edges.reserve(kept);
    }
    for (const auto& [a, b] : fine.edges) {
        std::int64_t pa = parent[a];
        std::int64_t pb = parent[b];
        if (pa != pb) coarse.edges.emplace_back(std::min(pa, pb), std::max(pa, pb));
    }
    if (nc <= UINT32_MAX) {
        sort_by_key(coarse.edges, [](const std::pair<std::int64_t, std::int64_t>& e) {
            return (static_cast<std::uint64_t>(e.first) << 32) | static_cast<std::uint64_t>(e.second);
        });
    } else {
        std::sort(coarse.edges.begin(), coarse.edges.end());
    }
    coarse.edges.erase(std::unique(coarse.edges.begin(), coarse.edges.end()), coarse.edges.end());
    coarse.edges.shrink_to_fit();

    coarse.constraint_types.assign(nc, 0);
    for (std::size_t v = 0; v < n; ++v) {
        std::int64_t& t = coarse.constraint_types[parent[v]];
        t = std::max(t, fine.constraint_types[v]);
    }

    coarse.constraint_dirs.assign(nc, Vec3{0.0, 0.0, 0.0});
    for (std::int64_t type : {1, 2}) {
        for (std::size_t v = 0; v < n; ++v) {
            if (fine.constraint_types[v] == type) coarse.constraint_dirs[parent[v]] = fine.constraint_dirs[v];
        }
    }
    for (std::size_t c = 0; c < nc; ++c) {
        double len;
        coarse.constraint_dirs[c] = tangent_unit(coarse.constraint_dirs[c], coarse.normals[c], len);
        if (!(len > degenerate_length) && coarse.constraint_types[c] == 1 && len < degenerate_length) {
            coarse.constraint_types[c] = 0;
        }
    }

    coarse.curvature_dirs.assign(nc, Vec3{0.0, 0.0, 0.0});
    coarse.curvature_strengths.assign(nc, 0.0);
    {
        // By ascending strength, equal strengths in ascending vertex index.
        const auto& strengths = fine.curvature_strengths;
        std::vector<KeyedIndex> vertex_order(n);
        for (std::size_t v = 0; v < n; ++v) vertex_order[v] = {ascending_code(strengths[v]), v};
        sort_by_key(vertex_order, [](const KeyedIndex& e) { return e.first; });
        for (const auto& [code, v] : vertex_order) {
            coarse.curvature_dirs[parent[v]] = fine.curvature_dirs[v];
            coarse.curvature_strengths[parent[v]] = strengths[v];
        }
    }
    for (std::size_t c = 0; c < nc; ++c) {
        double len;
        coarse.curvature_dirs[c] = tangent_unit(coarse.curvature_dirs[c], coarse.normals[c], len);
    }

    fine.parents = std::move(parent);

    coarse.vertex_spacing.clear();
    if (!fine.vertex_spacing.empty()) {
        coarse.vertex_spacing.assign(nc, 0.0);
        for (std::size_t v = 0; v < n; ++v) {
            coarse.vertex_spacing[fine.parents[v]] += fine.vertex_spacing[v] * fine.areas[v];
        }
        for (std::size_t c = 0; c < nc; ++c) coarse.vertex_spacing[c] /= lift(coarse.areas[c]);
    }
}

}  // namespace detail

namespace {

template <typename T>
void permute(std::vector<T>& list, const std::vector<std::int64_t>& to_new) {
    if (list.size() != to_new.size()) return;  // a list the level does not carry
    std::vector<T> moved(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) moved[static_cast<std::size_t>(to_new[i])] = list[i];
    list.swap(moved);
}

// Renumbers the vertices of levels[k] (not level 0, not the top level) in the
// order in which level k - 1 first reaches them. The coarsening numbers them in
// matching order, which scatters neighbours all over memory: on a million
// vertices the sweeps of the coarser levels spend nearly twice as long per
// neighbour as those of level 0. This order inherits level 0's locality.
//
// Nothing a solver computes depends on the numbering of these levels: the
// vertices of a colour class are updated independently, each neighbour list
// keeps its order, and prolongation reads one parent per vertex. The top level
// keeps its numbering because its starting values are drawn in vertex order.
// The one sum over children, the spacing mean of `set_spacing`, visits the two
// children of a coarse vertex in fine vertex order; siblings are therefore
// numbered next to each other and in their former order.
void renumber(std::vector<Level>& levels, std::size_t k) {
    const Level& fine = levels[k - 1];
    Level& level = levels[k];
    const std::size_t n = level.positions.size();

    std::vector<std::int64_t> sibling(n, -1);
    {
        std::vector<std::int64_t> first(levels[k + 1].positions.size(), -1);
        for (std::size_t v = 0; v < n; ++v) {
            std::int64_t& f = first[static_cast<std::size_t>(level.parents[v])];
            if (f == -1) {
                f = static_cast<std::int64_t>(v);
            } else {
                sibling[v] = f;
                sibling[static_cast<std::size_t>(f)] = static_cast<std::int64_t>(v);
            }
        }
    }
    std::vector<std::int64_t> to_new(n, -1);
    std::int64_t next = 0;
    for (const std::int64_t c : fine.parents) {
        if (to_new[static_cast<std::size_t>(c)] != -1) continue;
        const std::int64_t s = sibling[static_cast<std::size_t>(c)];
        if (s == -1) {
            to_new[static_cast<std::size_t>(c)] = next++;
        } else {
            to_new[static_cast<std::size_t>(std::min(c, s))] = next++;
            to_new[static_cast<std::size_t>(std::max(c, s))] = next++;
        }
    }
    std::vector<std::int64_t>().swap(sibling);

    for (std::int64_t& c : levels[k - 1].parents) c = to_new[static_cast<std::size_t>(c)];
    permute(level.positions, to_new);
    permute(level.normals, to_new);
    permute(level.constraint_dirs, to_new);
    permute(level.curvature_dirs, to_new);
    permute(level.areas, to_new);
    permute(level.curvature_strengths, to_new);
    permute(level.vertex_spacing, to_new);
    permute(level.constraint_types, to_new);
    permute(level.parents, to_new);

    // Each class lists its vertices in ascending (new) number, so that a sweep
    // walks through memory in order.
    for (Colour& colour : level.colours) {
        const std::size_t count = colour.vertices.size();
        std::vector<std::pair<std::int64_t, std::size_t>> order(count);
        for (std::size_t i = 0; i < count; ++i) order[i] = {to_new[static_cast<std::size_t>(colour.vertices[i])], i};
        std::sort(order.begin(), order.end());
        Colour moved;
        moved.vertices.reserve(count);
        moved.offsets.reserve(count + 1);
        moved.neighbours.reserve(colour.neighbours.size());
        moved.offsets.push_back(0);
        for (const auto& [v, i] : order) {
            moved.vertices.push_back(v);
            for (std::int64_t e = colour.offsets[i]; e < colour.offsets[i + 1]; ++e) {
                moved.neighbours.push_back(
                    to_new[static_cast<std::size_t>(colour.neighbours[static_cast<std::size_t>(e)])]);
            }
            moved.offsets.push_back(static_cast<std::int64_t>(moved.neighbours.size()));
        }
        colour = std::move(moved);
    }
}

}  // namespace

std::vector<Level> hierarchy(Level level, std::uint64_t min_vertices, std::uint64_t max_levels) {
    // A level's colouring depends only on its vertex count and its edges, and
    // those are final once the next level has been built from it (or refused), so
    // each level is coloured right then. Its edge list is read by nothing after
    // that and is released at once: on a large request it is a good part of the
    // peak memory.
    auto finish = [](Level& l) {
        detail::colour_level(l);
        std::vector<std::pair<std::int64_t, std::int64_t>>().swap(l.edges);
    };
    std::vector<Level> levels;
    levels.push_back(std::move(level));
    while (levels.back().positions.size() > min_vertices && levels.size() < max_levels) {
        Level coarse;
        detail::coarsen(levels.back(), coarse);
        double fine_count = static_cast<double>(levels.back().positions.size());
        double coarse_count = static_cast<double>(coarse.positions.size());
        if (coarse_count > fine_count * 0.85) {
            std::vector<std::int64_t>().swap(levels.back().parents);
            break;
        }
        finish(levels.back());
        levels.push_back(std::move(coarse));
    }
    finish(levels.back());
    for (std::size_t k = 1; k + 1 < levels.size(); ++k) renumber(levels, k);
    return levels;
}

// ---------------------------------------------------------------- sweeps
//
namespace {

// Bytes per vertex of level 0 that a level's position sweeps may spend on the
// cache below. Level 0's whole cache would take about 150 (25 bytes for each of
// six neighbours) and lift the run past its memory aim of 512 bytes per vertex;
// within this budget the position solve stays below the orientation solve's
// peak. The coarser levels gain the most: their vertex numbers follow the
// matching order, so each recomputation gathers from all over memory.
constexpr double pairing_cache_budget = 96.0;

#if defined(__x86_64__) || defined(__i386__)
void sweep_positions_avx512(const Colour& colour, const std::int64_t* order, const PositionView& view,
                            PairingCache cache, std::vector<double>& scratch) {
    sweeps::positions_avx512(colour, order, view, cache, scratch);
}

void sweep_orientation_avx512(const Colour& colour, const std::int64_t* order, const OrientationView& view,
                              std::vector<double>& scratch) {
    sweeps::orientation_avx512(colour, order, view, scratch);
}

__attribute__((target("avx2"))) void sweep_positions_avx2(const Colour& colour, const std::int64_t* order,
                                                          const PositionView& view, PairingCache cache,
                                                          std::vector<double>& scratch) {
    Lanes<4>::positions(colour, order, view, cache, scratch);
}

__attribute__((target("avx2"))) void sweep_orientation_avx2(const Colour& colour, const std::int64_t* order,
                                                            const OrientationView& view, std::vector<double>& scratch) {
    Lanes<4>::orientation(colour, order, view, scratch);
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

using PositionSweep = void (*)(const Colour&, const std::int64_t*, const PositionView&, PairingCache,
                               std::vector<double>&);
using OrientationSweep = void (*)(const Colour&, const std::int64_t*, const OrientationView&, std::vector<double>&);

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

}  // namespace

// ---------------------------------------------------------------- orientation

namespace detail {

Vec3 match_to(const Vec3& reference, const Vec3& direction, const Vec3& normal) {
    double a = dot(direction, reference);
    Vec3 c = cross(normal, direction);
    double b = dot(c, reference);
    if (std::fabs(b) > std::fabs(a)) return b < 0 ? negated(c) : c;
    return a < 0 ? negated(direction) : direction;
}

}  // namespace detail

std::vector<std::vector<Vec3>> solve_orientation(std::vector<Level>& levels, std::int32_t iterations,
                                                 double curvature_weight, std::uint64_t seed) {
    using detail::match_to;
    Rng rng(seed);
    const std::size_t count = levels.size();
    std::vector<std::vector<Vec3>> result(count);
    std::vector<Vec3> W;
    std::vector<double> scratch;

    {
        const Level& top = levels[count - 1];
        W.resize(top.positions.size());
        for (std::size_t i = 0; i < W.size(); ++i) {
            Vec3 g;
            g.x = rng.normal();
            g.y = rng.normal();
            g.z = rng.normal();
            Vec3 t = tangent(g, top.normals[i]);
            W[i] = scaled(t, 1.0 / std::max(length(t), area_floor));
        }
    }

    for (std::size_t k = count; k-- > 0;) {
        const Level& level = levels[k];
        const std::size_t n = level.positions.size();
        if (k != count - 1) {
            const std::vector<Vec3>& coarse = result[k + 1];
            W.assign(n, Vec3{0.0, 0.0, 0.0});
            for (std::size_t i = 0; i < n; ++i) {
                const Vec3& N = level.normals[i];
                Vec3 q = tangent(coarse[level.parents[i]], N);
                double len = length(q);
                if (len >= degenerate_length) {
                    W[i] = scaled(q, 1.0 / len);
                } else {
                    Vec3 c = cross(N, Vec3{1.0, 0.0, 0.0});
                    Vec3 t{c.x + 1e-9, c.y + 1e-9, c.z + 1e-9};
                    W[i] = scaled(t, 1.0 / std::max(length(t), area_floor));
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (level.constraint_types[i] != 0) W[i] = level.constraint_dirs[i];
        }

        const OrientationView view{level.normals.data(),
                                   level.curvature_dirs.data(),
                                   level.curvature_strengths.data(),
                                   level.constraint_types.data(),
                                   level.constraint_dirs.data(),
                                   curvature_weight,
                                   W.data(),
                                   static_cast<std::int64_t>(n)};
        const OrientationSweep sweep_class = orientation_sweep();
        const auto orders =
            iterations > 0 ? lane_orders(level, sweep_width()) : std::vector<std::vector<std::int64_t>>();
        for (std::int32_t sweep = 0; sweep < iterations; ++sweep) {
            for (std::size_t c = 0; c < level.colours.size(); ++c) {
                const Colour& colour = level.colours[c];
                if (colour.neighbours.empty() || colour.vertices.empty()) continue;
                sweep_class(colour, orders[c].empty() ? nullptr : orders[c].data(), view, scratch);
            }
        }
        if (k == 0) {
            result[k] = std::move(W);
        } else {
            result[k] = W;
        }
    }
    return result;
}

// ---------------------------------------------------------------- spacing

void set_spacing(std::vector<Level>& levels, const std::vector<double>& spacing) {
    if (levels.empty()) return;
    // A list that does not fit level 0 is never passed by the driver; it is
    // taken as no per-vertex spacing rather than read out of bounds.
    if (spacing.size() == levels[0].positions.size()) {
        levels[0].vertex_spacing = spacing;
    } else {
        levels[0].vertex_spacing.clear();
    }
    for (std::size_t i = 1; i < levels.size(); ++i) {
        const Level& fine = levels[i - 1];
        Level& coarse = levels[i];
        if (fine.vertex_spacing.empty()) {
            coarse.vertex_spacing.clear();
            continue;
        }
        coarse.vertex_spacing.assign(coarse.positions.size(), 0.0);
        for (std::size_t j = 0; j < fine.positions.size(); ++j) {
            coarse.vertex_spacing[fine.parents[j]] += fine.vertex_spacing[j] * fine.areas[j];
        }
        for (std::size_t k = 0; k < coarse.positions.size(); ++k) {
            coarse.vertex_spacing[k] /= std::max(coarse.areas[k], area_floor);
        }
    }
}

// ---------------------------------------------------------------- lattice

namespace detail {

Vec3 middle_point(const Vec3& pa, const Vec3& na, const Vec3& pb, const Vec3& nb) {
    double c = dot(na, nb);
    double m = dot(na, pb) - dot(na, pa);
    double f = dot(nb, pa) - dot(nb, pb);
    double r = 1.0 / ((1.0 - c * c) + 0.0001);
    double la = (2.0 * (m - f * c)) * r;
    double lb = (2.0 * (f - m * c)) * r;
    return {((pa.x + pb.x) * 0.5) - ((la * na.x + lb * nb.x) * 0.25),
            ((pa.y + pb.y) * 0.5) - ((la * na.y + lb * nb.y) * 0.25),
            ((pa.z + pb.z) * 0.5) - ((la * na.z + lb * nb.z) * 0.25)};
}

Vec3 lattice_round(const Vec3& origin, const Vec3& direction, const Vec3& normal, const Vec3& target, double spacing) {
    Vec3 d{target.x - origin.x, target.y - origin.y, target.z - origin.z};
    Vec3 E = cross(normal, direction);
    double i = std::floor((dot(d, direction) / spacing) + 0.5);
    double j = std::floor((dot(d, E) / spacing) + 0.5);
    return {origin.x + ((i * direction.x + j * E.x) * spacing), origin.y + ((i * direction.y + j * E.y) * spacing),
            origin.z + ((i * direction.z + j * E.z) * spacing)};
}

Vec3 constrain(const Level& level, std::uint64_t k, const Vec3& q) { return constrain_point(level, k, q); }

std::vector<int> sweep_widths() {
    std::vector<int> widths = {2};
    if (have_avx2()) widths.push_back(4);
    if (have_avx512()) widths.push_back(8);
    return widths;
}

void force_sweep_width(int lanes) { forced_width = lanes; }

void force_pairing_cache(bool always) { always_keep_pairings = always; }

}  // namespace detail

// ---------------------------------------------------------------- positions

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
            const double budget = iterations < 2 ? 0.0
                                  : always_keep_pairings
                                      ? HUGE_VAL
                                      : pairing_cache_budget * static_cast<double>(levels[0].positions.size());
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
