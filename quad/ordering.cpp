// The numbering of the levels for the sweeps: level 0's classes each made one
// run of numbers, and each coarse level's vertices in an order in space (or
// level 0's), gathered class by class into the lanes' groups.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "field.h"
#include "hierarchy_steps.h"
#include "lanes.h"

namespace quad {

namespace hierarchy_steps {

namespace {

// Moves list[i] to list[to_new[i]] by way of a copy in `scratch`, one buffer
// for every list of a level: a moved copy of each list would be fresh memory,
// and faulting in fresh pages costs more than copying them.
template <typename T>
void permute(std::vector<T>& list, const std::vector<std::int64_t>& to_new, std::vector<std::uint64_t>& scratch) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (list.size() != to_new.size()) return;  // a list the level does not carry
    const std::size_t bytes = list.size() * sizeof(T);
    scratch.resize((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    auto* copy = reinterpret_cast<unsigned char*>(scratch.data());
    if (bytes != 0) std::memcpy(copy, list.data(), bytes);
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::memcpy(&list[static_cast<std::size_t>(to_new[i])], copy + i * sizeof(T), sizeof(T));
    }
}

// Calls `move(list)` for every list of a level that is indexed by vertex.
template <typename Move>
void each_vertex_list(Level& level, Move move) {
    move(level.positions);
    move(level.normals);
    move(level.constraint_dirs);
    move(level.curvature_dirs);
    move(level.areas);
    move(level.curvature_strengths);
    move(level.vertex_spacing);
    move(level.constraint_types);
    move(level.parents);
}

void permute_level(Level& level, const std::vector<std::int64_t>& to_new) {
    std::vector<std::uint64_t> scratch;
    each_vertex_list(level, [&](auto& list) { permute(list, to_new, scratch); });
}

// Moves list[from[j]] to list[j], as `permute` moves the other way. Where the
// new order has nothing to do with the old one (a coarse level's order in
// space against the order of its matches), reading the copy at random and
// writing the list in order costs less than the reverse: many reads can be
// under way at once, where each write to a line not in the caches waits for
// the line first. In class order instead, level 0's vertices go out to a few
// runs, one per class, which `permute` writes as they come.
template <typename T, typename Number>
void gather(std::vector<T>& list, const std::vector<Number>& from, std::vector<std::uint64_t>& scratch) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (list.size() != from.size()) return;  // a list the level does not carry
    const std::size_t bytes = list.size() * sizeof(T);
    scratch.resize((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    auto* copy = reinterpret_cast<unsigned char*>(scratch.data());
    if (bytes != 0) std::memcpy(copy, list.data(), bytes);
    // Each entry of the copy is requested a few entries before it is read.
    constexpr std::size_t ahead = 16;
    for (std::size_t j = 0; j < list.size(); ++j) {
        if (j + ahead < list.size()) __builtin_prefetch(copy + static_cast<std::size_t>(from[j + ahead]) * sizeof(T));
        std::memcpy(&list[j], copy + static_cast<std::size_t>(from[j]) * sizeof(T), sizeof(T));
    }
}

// Every list of a level that is indexed by vertex: vertex from[j] becomes
// vertex j.
template <typename Number>
void gather_level(Level& level, const std::vector<Number>& from) {
    std::vector<std::uint64_t> scratch;
    each_vertex_list(level, [&](auto& list) { gather(list, from, scratch); });
}

// Cells are taken several at a time, one per lane of a vector: every step
// below is the same for each lane, and one cell's steps form a single long
// chain that left the core mostly waiting. Four lanes of an SSE2 register
// (which every x86-64 CPU has), or sixteen of an AVX-512 one where the CPU has
// it. Wider vectors than the code is built for are split by the compiler,
// some of their operations lane by lane, which cost more than the lanes saved:
// the sixteen-lane keys are made by a function built for AVX-512.
using Cells = std::uint32_t __attribute__((vector_size(16)));
using WideCells = std::uint32_t __attribute__((vector_size(64)));

// Every third bit of a 10-bit number: x's bit i becomes bit 3i. (The vector
// functions here take and give their vectors by reference: a wide vector by
// value would be passed differently with and without AVX-512.)
template <typename V>
void spread(V& x) {
    x &= 0x3ff;
    x = (x | (x << 16)) & 0x030000ffu;
    x = (x | (x << 8)) & 0x0300f00fu;
    x = (x | (x << 4)) & 0x030c30c3u;
    x = (x | (x << 2)) & 0x09249249u;
}

// The place of a cell along a Hilbert curve through a cube of 2^10 cells a
// side, x, y, z its coordinates (after J. Skilling's transposition; they are
// used up): cells near one another in space are mostly near one another along
// the curve, and each stretch of the curve fills a compact block of space.
// Without branches: which way each step goes is as good as random, and
// mispredicted it cost more than the rest of the numbering.
template <typename V>
void hilbert_index(V& x, V& y, V& z, V& place) {
    // Where bit q of c is set, x's bits below q are inverted; elsewhere they
    // are exchanged with c's.
    auto step = [](V& x, V& c, std::uint32_t q) {
        const std::uint32_t below = q - 1;
        const V set = static_cast<V>((c & q) != 0);
        const V swap = (x ^ c) & below & ~set;
        x ^= (below & set) | swap;
        c ^= swap;
    };
    for (std::uint32_t q = 1u << 9; q > 1; q >>= 1) {
        step(x, x, q);
        step(x, y, q);
        step(x, z, q);
    }
    y ^= x;
    z ^= y;
    V t = {};
    for (std::uint32_t q = 1u << 9; q > 1; q >>= 1) t ^= (q - 1) & static_cast<V>((z & q) != 0);
    x ^= t;
    y ^= t;
    z ^= t;
    spread(x);
    spread(y);
    spread(z);
    place = (x << 2) | (y << 1) | z;
}

// keys[v]: the place of v's cell along the curve above v's number (see
// `order_in_space`), the cells a vector of lanes at a time. A position
// outside the grid (one not finite) takes place 0.
template <typename V>
void curve_keys(const std::vector<Vec3>& positions, const double* low, double cells, int number_bits,
                std::uint64_t* keys) {
    constexpr std::size_t lanes = sizeof(V) / sizeof(std::uint32_t);
    const std::size_t n = positions.size();
    for (std::size_t first = 0; first < n; first += lanes) {
        V cell[3] = {};
        V outside = {};
        for (std::size_t l = 0; l < lanes && first + l < n; ++l) {
            const Vec3& p = positions[first + l];
            const double c[3] = {p.x, p.y, p.z};
            for (int i = 0; i < 3; ++i) {
                const double at = (c[i] - low[i]) * cells;
                if (!(at >= 0.0 && at <= 1023.0)) {
                    outside[l] = 1;
                    break;
                }
                cell[i][l] = static_cast<std::uint32_t>(at);
            }
        }
        V place;
        hilbert_index(cell[0], cell[1], cell[2], place);
        for (std::size_t l = 0; l < lanes && first + l < n; ++l) {
            const std::uint64_t at = outside[l] != 0 ? 0 : place[l];
            keys[first + l] = (at << number_bits) | static_cast<std::uint64_t>(first + l);
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same, sixteen cells at a time, everything it calls built for AVX-512.
__attribute__((target("avx512f"), flatten)) void wide_curve_keys(const std::vector<Vec3>& positions, const double* low,
                                                                 double cells, int number_bits, std::uint64_t* keys) {
    curve_keys<WideCells>(positions, low, cells, number_bits, keys);
}
#endif

// The vertex numbers held in the low `number_bits` of `keys`, sorted by the
// `key_bits` above them, equal keys in vertex order. Least significant digit
// first, 10 bits a pass: each pass keeps the order of equal digits.
std::vector<std::int64_t> numbers_by_key(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& spare,
                                         int number_bits, int key_bits) {
    std::vector<std::size_t> start(1024 + 1);
    for (int shift = number_bits; shift < number_bits + key_bits; shift += 10) {
        std::fill(start.begin(), start.end(), 0);
        for (const std::uint64_t key : keys) ++start[((key >> shift) & 1023) + 1];
        for (std::size_t b = 1; b <= 1024; ++b) start[b] += start[b - 1];
        for (const std::uint64_t key : keys) spare[start[(key >> shift) & 1023]++] = key;
        keys.swap(spare);
    }
    const std::uint64_t number = (std::uint64_t{1} << number_bits) - 1;
    std::vector<std::int64_t> order(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) order[i] = static_cast<std::int64_t>(keys[i] & number);
    return order;
}

// The vertices of a coarse level (not level 0, not the top level) in the order
// of a Hilbert curve through their positions, on a grid of 2^10 cells along
// the longest side of their bounding box; vertices of one cell, and those
// whose position is not finite, keep their order. The coarsening numbers a
// level in matching order, which scatters neighbours all over memory; in this
// order a colour class's sweep meets the vertices of every other class near
// one another, whatever order the request gave level 0.
//
// Nothing a solver computes depends on the numbering of these levels: the
// vertices of a colour class are updated independently, each neighbour list
// keeps its order, and prolongation reads one parent per vertex. The one sum
// over children, the spacing mean of `set_spacing`, adds at most two children
// to zero, which gives the same value in either order. The top level keeps its
// numbering because its starting values are drawn in vertex order.
std::vector<std::int64_t> order_in_space(const Level& level) {
    const std::size_t n = level.positions.size();
    std::vector<std::int64_t> order(n);
    for (std::size_t v = 0; v < n; ++v) order[v] = static_cast<std::int64_t>(v);
    // A sort key holds the curve's 30 bits above the vertex number.
    constexpr int number_bits = 34;
    if (n >= (std::size_t{1} << number_bits)) return order;

    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const Vec3& p : level.positions) {
        const double c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            if (!std::isfinite(c[i])) continue;
            low[i] = std::min(low[i], c[i]);
            high[i] = std::max(high[i], c[i]);
        }
    }
    double side = 0;
    for (int i = 0; i < 3; ++i) {
        if (high[i] > low[i]) side = std::max(side, high[i] - low[i]);
    }
    if (!(side > 0) || !std::isfinite(side)) return order;
    const double cells = 1023.0 / side;

    std::vector<std::uint64_t> keys(n), spare(n);
#if defined(__x86_64__) || defined(__i386__)
    if (have_wide_vectors()) {
        wide_curve_keys(level.positions, low, cells, number_bits, keys.data());
    } else {
        curve_keys<Cells>(level.positions, low, cells, number_bits, keys.data());
    }
#else
    curve_keys<Cells>(level.positions, low, cells, number_bits, keys.data());
#endif
    return numbers_by_key(keys, spare, number_bits, 30);
}

// The vertices of a coarse level by their place in level 0's order (`along`,
// distinct numbers; see `hierarchy`): where level 0 came in rows, so do they.
std::vector<std::int64_t> order_along(const std::vector<std::uint32_t>& along) {
    const std::size_t n = along.size();
    constexpr int number_bits = 32;
    std::vector<std::uint64_t> keys(n), spare(n);
    std::uint32_t most = 0;
    for (std::size_t v = 0; v < n; ++v) {
        keys[v] = (static_cast<std::uint64_t>(along[v]) << number_bits) | v;
        most = std::max(most, along[v]);
    }
    return numbers_by_key(keys, spare, number_bits, std::bit_width(most));
}

}  // namespace

template <typename Index>
void colour_in_space(std::vector<Level>& levels, std::size_t k, Colouring<Index> colouring,
                     const std::vector<std::uint32_t>& along) {
    Level& level = levels[k];
    const std::size_t n = level.positions.size();
    colour_greedily(colouring);
    const std::vector<Index>& start = colouring.start;
    const std::vector<Index>& adjacency = colouring.adjacency;
    const std::vector<Index>& colour = colouring.colour;
    const std::size_t classes = colouring.classes;

    // Class c takes the numbers from first[c] up to first[c + 1]; from[j] is
    // the vertex numbered j.
    std::vector<std::size_t> first(classes + 1, 0);
    std::vector<Index> to_new(n);
    std::vector<Index> from(n);
    // The neighbour entries of each class, counted as its vertices are met.
    std::vector<std::size_t> entries(classes, 0);
    {
        const std::vector<std::int64_t> order = along.empty() ? order_in_space(level) : order_along(along);
        for (std::size_t v = 0; v < n; ++v) first[static_cast<std::size_t>(colour[v]) + 1] += 1;
        for (std::size_t c = 0; c < classes; ++c) first[c + 1] += first[c];
        // Each class's vertices in `order`, then each class's groups.
        std::vector<Index> by_class(n);
        {
            std::vector<std::size_t> next(first.begin(), first.end() - 1);
            for (const std::int64_t v : order) {
                by_class[next[static_cast<std::size_t>(colour[static_cast<std::size_t>(v)])]++] = static_cast<Index>(v);
            }
        }
        const int lanes = sweeps::sweep_width();
        std::vector<std::vector<std::size_t>> pending;
        std::size_t number = 0;
        for (std::size_t c = 0; c < classes; ++c) {
            const Index* members = by_class.data() + first[c];
            const std::size_t count = first[c + 1] - first[c];
            const std::size_t window = n >= sweeps::waved_vertices() ? sweeps::group_window(count, lanes) : 0;
            auto degree = [&](std::size_t i) {
                const auto v = static_cast<std::size_t>(members[i]);
                const auto d = static_cast<std::int64_t>(start[v + 1] - start[v]);
                entries[c] += static_cast<std::size_t>(d);
                return d;
            };
            auto take = [&](std::size_t i) {
                const Index v = members[i];
                to_new[static_cast<std::size_t>(v)] = static_cast<Index>(number);
                from[number++] = v;
            };
            sweeps::form_lane_groups(count, lanes, window, degree, take, pending);
        }
    }

    level.colours.assign(classes, Colour{});
    for (std::size_t c = 0; c < classes; ++c) {
        Colour& K = level.colours[c];
        const std::size_t count = first[c + 1] - first[c];
        K.vertices.resize(count);
        K.offsets.resize(count + 1);
        K.neighbours.resize(entries[c]);
        std::int64_t* to = K.neighbours.data();
        K.offsets[0] = 0;
        // The vertices come from all over the level: each one's list bounds,
        // then its list, are requested well before they are read.
        for (std::size_t j = 0; j < count; ++j) {
            if (first[c] + j + 32 < n) __builtin_prefetch(start.data() + from[first[c] + j + 32]);
            if (first[c] + j + 16 < n)
                __builtin_prefetch(adjacency.data() + start[static_cast<std::size_t>(from[first[c] + j + 16])]);
            K.vertices[j] = static_cast<std::int64_t>(first[c] + j);
            const auto v = static_cast<std::size_t>(from[first[c] + j]);
            for (Index e = start[v]; e < start[v + 1]; ++e) {
                *to++ =
                    static_cast<std::int64_t>(to_new[static_cast<std::size_t>(adjacency[static_cast<std::size_t>(e)])]);
            }
            K.offsets[j + 1] = to - K.neighbours.data();
        }
    }

    for (std::int64_t& c : levels[k - 1].parents) c = static_cast<std::int64_t>(to_new[static_cast<std::size_t>(c)]);
    gather_level(level, from);
}

template void colour_in_space(std::vector<Level>&, std::size_t, Colouring<std::int32_t>,
                              const std::vector<std::uint32_t>&);
template void colour_in_space(std::vector<Level>&, std::size_t, Colouring<std::int64_t>,
                              const std::vector<std::uint32_t>&);

}  // namespace hierarchy_steps

std::vector<std::int64_t> group_classes(std::vector<Level>& levels, std::size_t k) {
    Level& level = levels[k];
    const std::size_t n = level.positions.size();
    std::vector<std::int64_t> to_new(n);
    // Both solvers draw their starting values on the top level in vertex order,
    // so its numbering is part of the answer. Level 0 is the top level when the
    // request's graph was not coarsened at all.
    if (k + 1 == levels.size()) {
        for (std::size_t v = 0; v < n; ++v) to_new[v] = static_cast<std::int64_t>(v);
        return to_new;
    }
    std::int64_t next = 0;
    for (Colour& colour : level.colours) {
        for (std::int64_t& v : colour.vertices) {
            to_new[static_cast<std::size_t>(v)] = next;
            v = next++;
        }
    }
    for (Colour& colour : level.colours) {
        for (std::int64_t& w : colour.neighbours) w = to_new[static_cast<std::size_t>(w)];
    }
    if (k > 0) {
        for (std::int64_t& c : levels[k - 1].parents) c = to_new[static_cast<std::size_t>(c)];
    }
    hierarchy_steps::permute_level(level, to_new);
    return to_new;
}

}  // namespace quad
