// The coarsening of one level: the edges ranked by score, the greedy matching
// in that order, the coarse edges, and the coarse vertices' values from their
// children.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "field.h"
#include "hierarchy_steps.h"
#include "vec3.h"

namespace quad::hierarchy_steps {

namespace {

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
    // Counted from both halves of the list at once: neighbouring edges mostly
    // share an end, and each count would wait on the one before (four quarters,
    // as the neighbour lists count, were no faster here at 1,000,000 vertices).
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

}  // namespace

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

template Colouring<std::int32_t> coarsen_with(Level&, std::vector<WideEdge>&, Level&, std::vector<NarrowEdge>*, bool);
template Colouring<std::int64_t> coarsen_with(Level&, std::vector<WideEdge>&, Level&, std::vector<NarrowEdge>*, bool);
template Colouring<std::int32_t> coarsen_with(Level&, std::vector<NarrowEdge>&, Level&, std::vector<NarrowEdge>*, bool);
template Colouring<std::int64_t> coarsen_with(Level&, std::vector<NarrowEdge>&, Level&, std::vector<NarrowEdge>*, bool);

}  // namespace quad::hierarchy_steps
