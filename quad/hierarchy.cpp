// The level hierarchy: coarsening by greedy matching, the colouring of every
// level, and the renumbering of the coarse levels for memory locality.
#include <malloc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "field.h"
#include "lanes.h"
#include "vec3.h"

namespace quad {

namespace {

// The hierarchy's AVX-512 steps give the same results as their portable
// forms; the tests may ask for the portable ones on a CPU that has it.
bool portable_only = false;

[[maybe_unused]] bool have_wide_vectors() {
#if defined(__x86_64__) || defined(__i386__)
    return !portable_only && __builtin_cpu_supports("avx512f");
#else
    return false;
#endif
}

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

// An edge's place in the matching order: its score's code, and its index,
// which breaks ties. Packed: the sort moves every entry several times, and 12
// bytes an entry instead of 16 is a quarter less to move.
template <typename Index>
struct [[gnu::packed]] RankedEdge {
    std::uint64_t code;
    Index edge;
};

// A coarse level's edges as the hierarchy keeps them while it builds the next
// level from them: in 32 bits where the level's count allows, half the bytes
// of `Level::edges` for each of the passes over them.
using NarrowEdge = std::pair<std::uint32_t, std::uint32_t>;

// Sorts the `size` entries at `data` by code, entries of equal code in their
// order, with `spare` (as large) as working room; the sorted entries end at
// `data` when `in_place`, else at `spare`, so that no level of the sort copies
// its result back. `low` and `high` are the least and greatest code among them.
// A large run is dealt into 2048 buckets (so that the write streams stay
// within the caches), by the top 11 bits of its codes' range or, for a very
// large run, by ranges of about equal share; each bucket is sorted the same
// way from the least and greatest codes it holds; a run that fits the
// caches is sorted by a least significant digit radix sort, 8 bits a pass,
// skipping the passes in which every entry has the same digit; a short one by
// insertion.
template <typename Index>
void sort_codes(RankedEdge<Index>* data, RankedEdge<Index>* spare, std::size_t size, std::uint64_t low,
                std::uint64_t high, bool in_place) {
    using Entry = RankedEdge<Index>;
    if (low == high) {
        if (!in_place) std::memcpy(spare, data, size * sizeof(Entry));
        return;
    }
    if (size <= 32) {
        Entry* to = in_place ? data : spare;
        for (std::size_t i = 0; i < size; ++i) {
            const Entry item = data[i];
            std::size_t j = i;
            for (; j > 0 && to[j - 1].code > item.code; --j) to[j] = to[j - 1];
            to[j] = item;
        }
        return;
    }
    const int range_bits = 64 - __builtin_clzll(high - low);
    if (size <= 4096) {
        constexpr int digit = 8;
        constexpr std::size_t buckets = std::size_t{1} << digit;
        const int passes = (range_bits + digit - 1) / digit;
        // Most runs here are a few hundred entries: only the counts of the
        // passes they need are cleared.
        std::uint32_t count[(64 + digit - 1) / digit][buckets];
        std::memset(count, 0, static_cast<std::size_t>(passes) * sizeof count[0]);
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint64_t key = data[i].code - low;
            for (int p = 0; p < passes; ++p) ++count[p][(key >> (p * digit)) & (buckets - 1)];
        }
        Entry* at = data;
        Entry* other = spare;
        for (int p = 0; p < passes; ++p) {
            std::uint32_t* start = count[p];
            const int shift = p * digit;
            if (start[((at[0].code - low) >> shift) & (buckets - 1)] == size) continue;
            std::uint32_t sum = 0;
            for (std::size_t b = 0; b < buckets; ++b) {
                const std::uint32_t here = start[b];
                start[b] = sum;
                sum += here;
            }
            for (std::size_t i = 0; i < size; ++i)
                other[start[((at[i].code - low) >> shift) & (buckets - 1)]++] = at[i];
            std::swap(at, other);
        }
        Entry* to = in_place ? data : spare;
        if (at != to) std::memcpy(to, at, size * sizeof(Entry));
        return;
    }
    constexpr int head = 11;
    constexpr std::size_t buckets = std::size_t{1} << head;
    std::vector<std::size_t> start(buckets + 1, 0);
    if (size >= (std::size_t{1} << 18) && size <= UINT32_MAX) {
        // Scores cluster (a level's codes mostly share a few exponents), and
        // buckets of equal width left most of a large run in a few of them,
        // to be dealt again. Here the buckets are cut from 2^16 bins of equal
        // width, consecutive bins together up to about an equal share each.
        constexpr int bin_bits = 16;
        constexpr std::size_t bins = std::size_t{1} << bin_bits;
        const int shift = std::max(0, range_bits - bin_bits);
        std::vector<std::uint32_t> count(bins, 0);
        for (std::size_t j = 0; j < size; ++j) ++count[(data[j].code - low) >> shift];
        std::vector<std::uint16_t> bucket_of(bins);
        const std::size_t share = (size + buckets - 1) / buckets;
        std::size_t b = 0;
        std::size_t filled = 0;
        for (std::size_t bin = 0; bin < bins; ++bin) {
            if (filled != 0 && filled + count[bin] > share && b + 1 < buckets) {
                start[b + 1] = start[b] + filled;
                ++b;
                filled = 0;
            }
            bucket_of[bin] = static_cast<std::uint16_t>(b);
            filled += count[bin];
        }
        std::fill(start.begin() + static_cast<std::ptrdiff_t>(b) + 1, start.end(), start[b] + filled);
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (std::size_t j = 0; j < size; ++j) spare[next[bucket_of[(data[j].code - low) >> shift]]++] = data[j];
    } else {
        const int shift = std::max(0, range_bits - head);
        // Neighbouring entries mostly fall in one bucket (scores change little
        // along the edge list), so one count per bucket made each entry wait on
        // the one before it; four sets of counts, taken in turn, let four
        // increments be under way at once.
        constexpr std::size_t sets = 4;
        std::vector<std::size_t> counts(sets * buckets, 0);
        std::size_t i = 0;
        for (; i + sets <= size; i += sets) {
            for (std::size_t s = 0; s < sets; ++s) ++counts[s * buckets + ((data[i + s].code - low) >> shift)];
        }
        for (; i < size; ++i) ++counts[(data[i].code - low) >> shift];
        for (std::size_t b = 0; b < buckets; ++b) {
            std::size_t count = 0;
            for (std::size_t s = 0; s < sets; ++s) count += counts[s * buckets + b];
            start[b + 1] = start[b] + count;
        }
        std::vector<std::size_t>& next = counts;
        std::copy(start.begin(), start.end() - 1, next.begin());
        for (std::size_t j = 0; j < size; ++j) spare[next[(data[j].code - low) >> shift]++] = data[j];
    }
    // Each bucket now lies in `spare`; sorted from there, it ends where the
    // whole run must. Its least and greatest codes are found there, where
    // the bucket is still in the caches.
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t count = start[b + 1] - start[b];
        if (count == 0) continue;
        const Entry* run = spare + start[b];
        std::uint64_t least = UINT64_MAX;
        std::uint64_t most = 0;
        for (std::size_t j = 0; j < count; ++j) {
            least = std::min(least, run[j].code);
            most = std::max(most, run[j].code);
        }
        sort_codes(spare + start[b], data + start[b], count, least, most, !in_place);
    }
}

// The ends of the edges in the order of their codes, equal codes in ascending
// edge index, edge i's ends at ends[2i] and ends[2i + 1], where `items` holds
// each edge's code in edge order (items[e].edge is e) and they hold no more
// than `most` distinct codes (else false, `ends` left empty). On a regular
// mesh a level's scores take few distinct values (a few thousand among
// millions of edges), whose codes may differ in any of their bits, so that a
// sort by ranges of codes deals the entries many times over. Here the codes
// are numbered as they are met, the distinct ones sorted, and one pass deals
// the edges' ends out to their codes' places: the matching then reads them in
// order instead of fetching each edge from all over the list.
template <typename Index, typename E>
bool order_by_few_codes(const RankedEdge<Index>* items, const E* edges, std::size_t m, std::size_t most,
                        std::vector<std::uint32_t>& ends) {
    // Open addressing, kept no more than half full; id_of[s] is the number of
    // code[s] in the order the codes were met, `unused` for a free slot.
    constexpr std::uint16_t unused = UINT16_MAX;
    most = std::min<std::size_t>(most, unused);
    const int table_bits = 65 - __builtin_clzll(std::max<std::size_t>(most, 2));
    const std::size_t slots = std::size_t{1} << table_bits;
    std::vector<std::uint64_t> code(slots);
    std::vector<std::uint16_t> id_of(slots, unused);
    std::vector<std::uint64_t> distinct;
    std::vector<std::size_t> count;
    std::vector<std::uint16_t> id(m);
    // Walked from the last edge: on the coarser levels the distinct scores
    // crowd the end of the list (the vertices matched last and those left
    // alone), so that a level with too many of them is told early. A run of
    // one code is looked up once.
    std::uint64_t last = ~items[m - 1].code;
    std::uint16_t last_id = 0;
    for (std::size_t e = m; e-- > 0;) {
        const std::uint64_t c = items[e].code;
        if (c != last) {
            last = c;
            std::size_t s = static_cast<std::size_t>((c * 0x9e3779b97f4a7c15u) >> (64 - table_bits));
            while (id_of[s] != unused && code[s] != c) s = (s + 1) & (slots - 1);
            if (id_of[s] == unused) {
                if (distinct.size() == most) return false;
                code[s] = c;
                id_of[s] = static_cast<std::uint16_t>(distinct.size());
                distinct.push_back(c);
                count.push_back(0);
            }
            last_id = id_of[s];
        }
        id[e] = last_id;
        ++count[last_id];
    }
    std::vector<std::uint16_t> by_code(distinct.size());
    for (std::size_t i = 0; i < by_code.size(); ++i) by_code[i] = static_cast<std::uint16_t>(i);
    std::sort(by_code.begin(), by_code.end(),
              [&](std::uint16_t a, std::uint16_t b) { return distinct[a] < distinct[b]; });
    // next[i]: where the next edge of the code numbered i goes.
    std::vector<std::size_t>& next = count;
    std::size_t sum = 0;
    for (const std::uint16_t i : by_code) {
        const std::size_t here = count[i];
        next[i] = sum;
        sum += here;
    }
    ends.resize(2 * m);
    for (std::size_t e = 0; e < m; ++e) {
        const std::size_t at = 2 * next[id[e]]++;
        ends[at] = static_cast<std::uint32_t>(edges[e].first);
        ends[at + 1] = static_cast<std::uint32_t>(edges[e].second);
    }
    return true;
}

// The edges by descending score, equal scores in ascending edge index: their
// ends in `ends` (see `order_by_few_codes`), or where that is empty, as the
// entries of `ranked`.
template <typename Index>
struct EdgeOrder {
    std::unique_ptr<RankedEdge<Index>[]> ranked;
    std::vector<std::uint32_t> ends;
};

// The edges by descending score, equal scores in ascending edge index (the
// entries start in edge order, and every step of the sort keeps entries of
// equal code in their order).
template <typename Index, typename E>
EdgeOrder<Index> edges_by_score(const Level& fine, std::span<const E> edges) {
    const std::size_t m = edges.size();
    EdgeOrder<Index> order;
    order.ranked.reset(new RankedEdge<Index>[m]);
    auto& items = order.ranked;
    std::uint64_t low = UINT64_MAX;
    std::uint64_t high = 0;
    auto rank = [&](std::size_t e, double score) {
        const std::uint64_t code = descending_code(score);
        items[e] = {code, static_cast<Index>(e)};
        low = std::min(low, code);
        high = std::max(high, code);
    };
    // Two edges at a time, one per lane of an SSE2 register: the three
    // divisions of a score take most of its time, and two lanes divide in
    // about the time one does. Each step is the scalar one, lane by lane.
    using Pair = double __attribute__((vector_size(16)));
    const auto* areas = fine.areas.data();
    const auto* normals = fine.normals.data();
    const Pair floor = {area_floor, area_floor};
    auto lifted = [&](const Pair& x) { return x < floor ? floor : x; };  // lift, lane by lane
    std::size_t e = 0;
    // A coarse level's edges come by their lower ends: the higher ones fall
    // all over the level, and theirs are requested a few edges ahead.
    constexpr std::size_t ahead = 16;
    for (; e + 2 <= m; e += 2) {
        if (e + ahead + 2 <= m) {
            for (std::size_t later = e + ahead; later < e + ahead + 2; ++later) {
                const auto b = static_cast<std::size_t>(edges[later].second);
                __builtin_prefetch(areas + b);
                __builtin_prefetch(normals + b);
            }
        }
        const auto [a0, b0] = edges[e];
        const auto [a1, b1] = edges[e + 1];
        const Pair Aa = {areas[a0], areas[a1]};
        const Pair Ab = {areas[b0], areas[b1]};
        const Pair q = Aa / lifted(Ab);
        const Pair p = Ab / lifted(Aa);
        const Pair r = q < p ? p : q;  // std::max(q, p), lane by lane
        const Vec3& na0 = normals[a0];
        const Vec3& na1 = normals[a1];
        const Vec3& nb0 = normals[b0];
        const Vec3& nb1 = normals[b1];
        const Pair x = Pair{na0.x, na1.x} * Pair{nb0.x, nb1.x};
        const Pair y = Pair{na0.y, na1.y} * Pair{nb0.y, nb1.y};
        const Pair z = Pair{na0.z, na1.z} * Pair{nb0.z, nb1.z};
        const Pair score = ((x + y) + z) / r;
        rank(e, score[0]);
        rank(e + 1, score[1]);
    }
    for (; e < m; ++e) {
        auto [a, b] = edges[e];
        double Aa = areas[a];
        double Ab = areas[b];
        double r = std::max(Aa / lift(Ab), Ab / lift(Aa));
        rank(e, dot(normals[a], normals[b]) / r);
    }
    if (m < 2 || low == high) return order;
    // A large level of few distinct scores; a sixteenth of the edges at most,
    // so that the look for them gives up soon on a level of many.
    if (m >= (std::size_t{1} << 18) && fine.positions.size() <= UINT32_MAX &&
        order_by_few_codes(items.get(), edges.data(), m, m / 16, order.ends)) {
        order.ranked.reset();
        return order;
    }
    std::unique_ptr<RankedEdge<Index>[]> spare(new RankedEdge<Index>[m]);
    sort_codes(items.get(), spare.get(), m, low, high, true);
    return order;
}

// Greedy matching in score order: each edge whose two ends are both unmatched
// makes them one coarse vertex, numbered in the order of the matches; the
// vertices left over follow alone, in vertex order. Returns the coarse count.
template <typename Index, typename E>
std::int64_t match(const Level& fine, std::span<const E> list, std::vector<std::int64_t>& parent) {
    const std::size_t m = list.size();
    std::int64_t k = 0;
    {
        const EdgeOrder<Index> order = edges_by_score<Index>(fine, list);
        const E* edges = list.data();
        // Which vertices are matched, a bit each: met in score order, the ends
        // fall all over the level, and the bits stay in the caches where the
        // parent links (64 times their size) do not.
        std::vector<std::uint64_t> matched((parent.size() + 63) / 64, 0);
        auto is_matched = [&](std::size_t v) { return ((matched[v / 64] >> (v % 64)) & 1) != 0; };
        auto take = [&](std::size_t a, std::size_t b) {
            if (!is_matched(a) && !is_matched(b)) {
                matched[a / 64] |= std::uint64_t{1} << (a % 64);
                matched[b / 64] |= std::uint64_t{1} << (b % 64);
                parent[a] = k;
                parent[b] = k;
                ++k;
            }
        };
        if (order.ranked) {
            // The edges are met in score order, all over the list: each one's
            // ends are requested well before they are read.
            constexpr std::size_t ahead = 48;
            for (std::size_t i = 0; i < m; ++i) {
                if (i + ahead < m) __builtin_prefetch(edges + order.ranked[i + ahead].edge);
                const auto& [a, b] = edges[order.ranked[i].edge];
                take(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
            }
        } else {
            for (std::size_t i = 0; i < m; ++i) take(order.ends[2 * i], order.ends[2 * i + 1]);
        }
    }
    for (std::size_t v = 0; v < parent.size(); ++v) {
        if (parent[v] == -1) parent[v] = k++;
    }
    return k;
}

// Projects a copied direction into the tangent plane of its coarse normal;
// reports the projected length so that the caller can judge degeneracy.
Vec3 tangent_unit(const Vec3& d, const Vec3& n, double& len) {
    Vec3 t = tangent(d, n);
    len = length(t);
    if (len > degenerate_length) return scaled(t, 1.0 / len);
    return {0.0, 0.0, 0.0};
}

// A level's neighbour lists and greedy colouring. The working arrays hold
// vertex numbers and list positions; in 32 bits where the level's counts
// allow, which halves what they take and read.
template <typename Index>
struct Colouring {
    // v's neighbours are adjacency[start[v]] up to adjacency[start[v + 1]]:
    // first the other ends of the edges that start at v, then of those that
    // end there, each in edge order.
    std::vector<Index> start;
    std::vector<Index> adjacency;
    std::vector<Index> colour;
    std::size_t classes = 0;
};

// The neighbour lists of a level of n vertices, from its edges.
template <typename Index, typename E>
Colouring<Index> neighbour_lists(std::size_t n, std::span<const E> edges) {
    Colouring<Index> result;

    // start[v + 1] counts v's entries, then holds where v's list begins, and
    // once the entries are placed where it ends: the lists are placed by
    // counting, both ends of an edge in one walk over the edges. The entries
    // of the edges that end at v follow those of the edges that start there:
    // from[v] counts the latter, then holds where the former go next.
    std::vector<Index>& start = result.start;
    start.assign(n + 2, 0);
    std::vector<Index> from(n, 0);
    // Counted from the four quarters of the list at once: neighbouring edges
    // mostly share an end, and each count would wait on the one before.
    auto tally = [&](const E& edge) {
        start[static_cast<std::size_t>(edge.first) + 2] += 1;
        from[static_cast<std::size_t>(edge.first)] += 1;
        start[static_cast<std::size_t>(edge.second) + 2] += 1;
    };
    const std::size_t quarter = edges.size() / 4;
    for (std::size_t e = 0; e < quarter; ++e) {
        tally(edges[e]);
        tally(edges[quarter + e]);
        tally(edges[2 * quarter + e]);
        tally(edges[3 * quarter + e]);
    }
    for (std::size_t e = 4 * quarter; e < edges.size(); ++e) tally(edges[e]);
    for (std::size_t v = 0; v < n; ++v) {
        start[v + 2] += start[v + 1];
        from[v] += start[v + 1];
    }
    std::vector<Index>& adjacency = result.adjacency;
    adjacency.resize(2 * edges.size());
    for (const auto& [a, b] : edges) {
        adjacency[start[static_cast<std::size_t>(a) + 1]++] = static_cast<Index>(b);
        adjacency[from[static_cast<std::size_t>(b)]++] = static_cast<Index>(a);
    }
    for (std::size_t v = 0; v < n; ++v) start[v + 1] = from[v];
    return result;
}

// Colours a level from its neighbour lists.
template <typename Index>
void colour_greedily(Colouring<Index>& result) {
    const std::size_t n = result.start.size() - 2;
    const std::vector<Index>& start = result.start;
    const std::vector<Index>& adjacency = result.adjacency;

    // Each vertex takes the least colour none of its earlier neighbours has
    // (only vertices before v have a colour yet). The colours below 64 in use
    // around it are one word of bits; only where all of those are taken are
    // the others looked at.
    std::vector<Index>& colour = result.colour;
    colour.resize(n);
    std::vector<unsigned char> mask;
    std::size_t k = 0;
    for (std::size_t v = 0; v < n; ++v) {
        std::uint64_t used = 0;
        for (Index e = start[v]; e < start[v + 1]; ++e) {
            const auto w = static_cast<std::size_t>(adjacency[static_cast<std::size_t>(e)]);
            const auto c = static_cast<std::size_t>(colour[w]);
            if (w < v && c < 64) used |= std::uint64_t{1} << c;
        }
        std::size_t c = 0;
        if (~used != 0) {
            c = static_cast<std::size_t>(__builtin_ctzll(~used));
        } else {
            mask.assign(k + 1, 0);
            for (Index e = start[v]; e < start[v + 1]; ++e) {
                const auto w = static_cast<std::size_t>(adjacency[static_cast<std::size_t>(e)]);
                if (w < v) mask[static_cast<std::size_t>(colour[w])] = 1;
            }
            while (mask[c] != 0) ++c;
        }
        colour[v] = static_cast<Index>(c);
        k = std::max(k, c + 1);
    }
    result.classes = k;
}

// The level's colour classes, each in vertex order, from its neighbour lists.
template <typename Index>
void colour_with(Level& level, Colouring<Index> colouring) {
    const std::size_t n = level.positions.size();
    colour_greedily(colouring);
    const std::vector<Index>& start = colouring.start;
    const std::vector<Index>& adjacency = colouring.adjacency;
    const std::vector<Index>& colour = colouring.colour;
    const std::size_t k = colouring.classes;

    // Sized exactly first: the classes of level 0 hold as many entries as the
    // adjacency itself, and growth by doubling would waste up to half of it.
    std::vector<std::size_t> class_vertices(k, 0), class_entries(k, 0);
    for (std::size_t v = 0; v < n; ++v) {
        class_vertices[static_cast<std::size_t>(colour[v])] += 1;
        class_entries[static_cast<std::size_t>(colour[v])] += static_cast<std::size_t>(start[v + 1] - start[v]);
    }
    level.colours.assign(k, Colour{});
    std::vector<std::size_t> filled(k, 0);
    for (std::size_t c = 0; c < k; ++c) {
        Colour& K = level.colours[c];
        K.vertices.resize(class_vertices[c]);
        K.offsets.resize(class_vertices[c] + 1);
        K.neighbours.resize(class_entries[c]);
        K.offsets[0] = 0;
    }
    std::vector<std::size_t>().swap(class_entries);
    std::fill(class_vertices.begin(), class_vertices.end(), 0);
    for (std::size_t v = 0; v < n; ++v) {
        const std::size_t c = static_cast<std::size_t>(colour[v]);
        Colour& K = level.colours[c];
        const std::size_t i = class_vertices[c]++;
        K.vertices[i] = static_cast<std::int64_t>(v);
        std::int64_t* to = K.neighbours.data() + filled[c];
        for (Index e = start[v]; e < start[v + 1]; ++e) *to++ = adjacency[static_cast<std::size_t>(e)];
        filled[c] += static_cast<std::size_t>(start[v + 1] - start[v]);
        K.offsets[i + 1] = static_cast<std::int64_t>(filled[c]);
    }
}

// Sorts each coarse vertex's higher ends, higher[bucket[c]] up to
// higher[end[c]], drops the repeats and writes those kept to `kept`, bucket
// after bucket; end[c] becomes where bucket c's end there. `kept` may be
// `higher` itself. Gives back how many are kept.
template <typename Index>
std::size_t sort_buckets(Index* higher, const Index* bucket, Index* end, std::size_t nc, Index* kept) {
    Index* to = kept;
    for (std::size_t c = 0; c < nc; ++c) {
        Index* first = higher + bucket[c];
        Index* last = higher + end[c];
        std::sort(first, last);
        last = std::unique(first, last);
        if (to != first) std::copy(first, last, to);
        to += last - first;
        end[c] = static_cast<Index>(to - kept);
    }
    return static_cast<std::size_t>(to - kept);
}

#if defined(__x86_64__) || defined(__i386__)
// The same, each bucket of up to sixteen ends in one AVX-512 register, sorted
// by a bitonic network, its repeats dropped by comparing each lane with the
// one before. A bucket holds a handful of ends in no order the branches of a
// sort could foresee; these steps have none. `kept` must not be `higher`: a
// bucket's load would then wait for the store of the one before, which covers
// the same 64 bytes.
__attribute__((target("avx512f"))) std::size_t wide_sort_buckets(std::uint32_t* higher, const std::uint32_t* bucket,
                                                                 std::uint32_t* end, std::size_t nc,
                                                                 std::uint32_t* kept) {
    // Step s of the network compares lane i with lane i ^ j; lane i keeps the
    // greater where bit i of keeps_greater[s] is set.
    constexpr int steps = 10;
    alignas(64) std::uint32_t partner[steps][16];
    std::uint16_t keeps_greater[steps];
    int s = 0;
    for (std::uint32_t k = 2; k <= 16; k *= 2) {
        for (std::uint32_t j = k / 2; j > 0; j /= 2, ++s) {
            keeps_greater[s] = 0;
            for (std::uint32_t i = 0; i < 16; ++i) {
                partner[s][i] = i ^ j;
                if (((i & j) == 0) != ((i & k) == 0)) keeps_greater[s] |= static_cast<std::uint16_t>(1u << i);
            }
        }
    }
    __m512i partners[steps];
    for (s = 0; s < steps; ++s) partners[s] = _mm512_load_si512(partner[s]);
    // Lanes beyond a bucket's ends hold the greatest number, which no coarse
    // vertex has, and sort last.
    const __m512i beyond = _mm512_set1_epi32(-1);
    // Every lane: the intrinsics of the plain instructions start from an
    // undefined vector, which GCC warns of as if it were read.
    constexpr __mmask16 all = 0xffff;
    std::uint32_t* to = kept;
    for (std::size_t c = 0; c < nc; ++c) {
        std::uint32_t* first = higher + bucket[c];
        const std::uint32_t count = end[c] - bucket[c];
        if (count > 16) {
            std::sort(first, first + count);
            to = std::unique_copy(first, first + count, to);
        } else {
            const auto ends = static_cast<__mmask16>((std::uint32_t{1} << count) - 1);
            __m512i v = _mm512_mask_loadu_epi32(beyond, ends, first);
            for (s = 0; s < steps; ++s) {
                const __m512i other = _mm512_mask_permutexvar_epi32(v, all, partners[s], v);
                v = _mm512_mask_max_epu32(_mm512_mask_min_epu32(v, all, v, other), keeps_greater[s], v, other);
            }
            // Lane i against lane i - 1 (lane 0 against lane 15, and kept).
            const __m512i before = _mm512_mask_alignr_epi32(v, all, v, v, 15);
            const auto keep = static_cast<__mmask16>((_mm512_cmpneq_epu32_mask(v, before) | 1) & ends);
            const auto left = static_cast<std::uint32_t>(__builtin_popcount(keep));
            _mm512_mask_storeu_epi32(to, static_cast<__mmask16>((std::uint32_t{1} << left) - 1),
                                     _mm512_maskz_compress_epi32(keep, v));
            to += left;
        }
        end[c] = static_cast<std::uint32_t>(to - kept);
    }
    return static_cast<std::size_t>(to - kept);
}
#endif

// The coarse edges: each fine edge between two parents as (lower, higher),
// sorted and without repeats. They are bucketed by the lower end, and each
// bucket holds only the few higher ends of one coarse vertex to sort; the
// working lists in 32 bits where the counts allow. They go to `out`.
template <typename Index, typename E, typename Out>
void coarse_edges(std::span<const E> edges, const std::vector<std::int64_t>& parent, std::size_t nc,
                  std::vector<Out>& out) {
    std::vector<Index> bucket(nc + 1, 0);
    // Counted from both halves of the list at once, for the same reason (four
    // quarters here were no faster at 1,000,000 vertices).
    auto tally = [&](const E& edge) {
        const std::int64_t pa = parent[static_cast<std::size_t>(edge.first)];
        const std::int64_t pb = parent[static_cast<std::size_t>(edge.second)];
        if (pa != pb) bucket[static_cast<std::size_t>(std::min(pa, pb)) + 1] += 1;
    };
    const std::size_t half = edges.size() / 2;
    for (std::size_t e = 0; e < half; ++e) {
        tally(edges[e]);
        tally(edges[half + e]);
    }
    if (edges.size() % 2 != 0) tally(edges.back());
    for (std::size_t c = 0; c < nc; ++c) bucket[c + 1] += bucket[c];
    std::vector<Index> higher(static_cast<std::size_t>(bucket[nc]));
    std::vector<Index> end(bucket.begin(), bucket.end() - 1);
    for (const auto& [a, b] : edges) {
        const std::int64_t pa = parent[static_cast<std::size_t>(a)];
        const std::int64_t pb = parent[static_cast<std::size_t>(b)];
        if (pa != pb)
            higher[static_cast<std::size_t>(end[static_cast<std::size_t>(std::min(pa, pb))]++)] =
                static_cast<Index>(std::max(pa, pb));
    }
    // The kept ends, bucket after bucket: bucket c's end up to end[c].
    Index* kept = higher.data();
    std::unique_ptr<Index[]> wide_kept;
    std::size_t count = 0;
#if defined(__x86_64__) || defined(__i386__)
    if constexpr (std::is_same_v<Index, std::uint32_t>) {
        if (have_wide_vectors()) {
            wide_kept.reset(new Index[higher.size()]);
            kept = wide_kept.get();
            count = wide_sort_buckets(higher.data(), bucket.data(), end.data(), nc, kept);
        }
    }
#endif
    if (kept == higher.data()) count = sort_buckets(higher.data(), bucket.data(), end.data(), nc, kept);
    using Number = typename Out::first_type;
    out.clear();
    out.reserve(count);
    Index e = 0;
    for (std::size_t c = 0; c < nc; ++c) {
        for (; e < end[c]; ++e) out.emplace_back(static_cast<Number>(c), static_cast<Number>(kept[e]));
    }
}

// Whether the colouring's working arrays fit 32 bits, for a level of n
// vertices and m edges.
bool narrow_colouring(std::size_t n, std::size_t m) { return n < INT32_MAX && m < INT32_MAX / 2; }

// Colours a level from its edges, then gives them back.
template <typename E>
void colour_from(Level& level, std::vector<E>& edges) {
    const std::size_t n = level.positions.size();
    const std::span<const E> list(edges);
    if (narrow_colouring(n, edges.size())) {
        colour_with(level, neighbour_lists<std::int32_t>(n, list));
    } else {
        colour_with(level, neighbour_lists<std::int64_t>(n, list));
    }
    std::vector<E>().swap(edges);
}

// Coarsens `fine`, whose edges are `edges`, into `coarse` and gives back the
// fine level's neighbour lists, which its colouring takes next. The coarse
// edges go to `narrow` where it is given and the coarse level's numbers fit
// 32 bits, else to `coarse.edges`. The edge list is read only by the
// matching, those lists and the coarse edges: with `release_edges`, it is
// given back once they are made, before the coarse level's other lists take
// their room. The lists are made while the matching's working room is free,
// and the fine edges and the coarse lists are never held at once (on the
// 200,000-vertex torus the tool's peak is 4 % lower).
template <typename Index, typename E>
Colouring<Index> coarsen_with(Level& fine, std::vector<E>& edges, Level& coarse, std::vector<NarrowEdge>* narrow,
                              bool release_edges) {
    const std::size_t n = fine.positions.size();
    const std::size_t m = edges.size();
    const std::span<const E> list(edges);

    // Edge scores: similar normals and similar areas merge first.
    std::vector<std::int64_t> parent(n, -1);
    const std::int64_t k =
        m <= UINT32_MAX ? match<std::uint32_t>(fine, list, parent) : match<std::uint64_t>(fine, list, parent);
    const std::size_t nc = static_cast<std::size_t>(k);
    Colouring<Index> lists = neighbour_lists<Index>(n, list);
    auto make = [&](auto& out) {
        if (nc <= UINT32_MAX && m <= UINT32_MAX) {
            coarse_edges<std::uint32_t>(list, parent, nc, out);
        } else {
            coarse_edges<std::uint64_t>(list, parent, nc, out);
        }
    };
    if (narrow != nullptr && nc <= UINT32_MAX) {
        make(*narrow);
    } else {
        make(coarse.edges);
    }
    if (release_edges) std::vector<E>().swap(edges);

    coarse.areas.assign(nc, 0.0);
    coarse.positions.assign(nc, Vec3{0.0, 0.0, 0.0});
    coarse.normals.assign(nc, Vec3{0.0, 0.0, 0.0});
    // The parents fall all over the coarse level: each one's sums are
    // requested a few vertices before they are added to.
    constexpr std::size_t ahead = 16;
    for (std::size_t v = 0; v < n; ++v) {
        if (v + ahead < n) {
            const auto later = static_cast<std::size_t>(parent[v + ahead]);
            __builtin_prefetch(coarse.areas.data() + later, 1);
            __builtin_prefetch(coarse.positions.data() + later, 1);
            __builtin_prefetch(coarse.normals.data() + later, 1);
        }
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

    coarse.constraint_types.assign(nc, 0);
    for (std::size_t v = 0; v < n; ++v) {
        std::int64_t& t = coarse.constraint_types[parent[v]];
        t = std::max(t, fine.constraint_types[v]);
    }

    // A level whose constraint directions were released has no constrained
    // vertex (see `hierarchy`), and neither has its coarse level: it takes none.
    coarse.constraint_dirs.clear();
    if (!fine.constraint_dirs.empty()) {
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
    }

    coarse.curvature_dirs.assign(nc, Vec3{0.0, 0.0, 0.0});
    coarse.curvature_strengths.assign(nc, 0.0);
    {
        // The children are taken by ascending strength, equal strengths in
        // ascending vertex index, and the last one a coarse vertex meets wins:
        // that is its child of greatest strength, of the equally strong the one
        // of highest index, found without sorting. Codes start at 1, so 0
        // marks a coarse vertex not met yet.
        const auto& strengths = fine.curvature_strengths;
        std::vector<std::uint64_t> strongest(nc, 0);
        for (std::size_t v = 0; v < n; ++v) {
            if (v + ahead < n) {
                const auto later = static_cast<std::size_t>(parent[v + ahead]);
                __builtin_prefetch(strongest.data() + later, 1);
                __builtin_prefetch(coarse.curvature_dirs.data() + later, 1);
                __builtin_prefetch(coarse.curvature_strengths.data() + later, 1);
            }
            const std::size_t c = static_cast<std::size_t>(parent[v]);
            const std::uint64_t code = ascending_code(strengths[v]);
            if (code >= strongest[c]) {
                strongest[c] = code;
                coarse.curvature_dirs[c] = fine.curvature_dirs[v];
                coarse.curvature_strengths[c] = strengths[v];
            }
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
    return lists;
}

}  // namespace

namespace detail {

void colour_level(Level& level) { colour_from(level, level.edges); }

void coarsen(Level& fine, Level& coarse) {
    if (narrow_colouring(fine.positions.size(), fine.edges.size())) {
        coarsen_with<std::int32_t>(fine, fine.edges, coarse, nullptr, false);
    } else {
        coarsen_with<std::int64_t>(fine, fine.edges, coarse, nullptr, false);
    }
}

void force_portable_hierarchy(bool portable) { portable_only = portable; }

}  // namespace detail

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

// Colours levels[k] and numbers it class by class, classes in sweep order,
// each class in the order of its vertices along `order_in_space`, or where
// `along` holds their places in level 0's order, in that order; but gathered
// into the groups the sweeps give their vector lanes, formed as the layout
// forms them (see `sweeps::form_lane_groups`), so that the layout finds each
// class in their order already. The groups' vertices then follow one another,
// so that the lanes read each of their own lists as one run of memory and
// store their values as whole vectors. The classes are made
// in the new numbers at once (the colouring itself is that of the numbers the
// coarsening gave); the level's lists and the parent links of level k - 1 are
// moved to them.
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
    permute_level(level, to_new);
    return to_new;
}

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

}  // namespace quad
