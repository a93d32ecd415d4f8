// The sweep kernels of both field solvers, shared by the files that build them
// for different instruction sets (lanes.cpp, sweep_avx2.cpp, sweep_avx512.cpp). Everything that
// turns into code has internal linkage, so that each file keeps its own copy
// compiled for its own instruction set and none leaks into another's.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "field.h"
#include "lanes.h"
#include "vec3.h"

// The sweeps are where the time goes. No two vertices of a colour class are
// neighbours, so the updates of one class are independent of one another: the
// sweeps update several vertices of a class at once, one per vector lane. Each
// lane performs exactly the scalar operations of the update, in the same order
// (the sums over a vertex's neighbours stay sequential within its lane), so the
// bits are those of one vertex at a time. The lanes are GCC/Clang vector
// extensions: 8 lanes where the CPU has AVX-512, 4 where it has AVX2, else 2
// (SSE2, always present).

// The vector helpers are always inlined into the kernels, so the note about the
// AVX calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace quad {

namespace sweeps {

template <int W>
struct LaneTypes;
template <>
struct LaneTypes<2> {
    using D = double __attribute__((vector_size(16)));
    using M = std::int64_t __attribute__((vector_size(16)));
    using M32 = std::int32_t __attribute__((vector_size(8)));
};
template <>
struct LaneTypes<4> {
    using D = double __attribute__((vector_size(32)));
    using M = std::int64_t __attribute__((vector_size(32)));
    using M32 = std::int32_t __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<8> {
    using D = double __attribute__((vector_size(64)));
    using M = std::int64_t __attribute__((vector_size(64)));
    using M32 = std::int32_t __attribute__((vector_size(32)));
};

// The 4- and 8-lane kernels, built in sweep_avx2.cpp for AVX2 and in
// sweep_avx512.cpp for AVX-512 (F, DQ, VL), each as a whole file: within a
// function merely marked for AVX-512, GCC splits the 8-lane comparisons into one
// scalar compare per lane, and the rounding instructions can only be named
// where the whole file is built for them.
void positions_avx2(const LaneClass& lane_class, const SweepStep& step, const PositionView& view, PairingCache cache,
                    std::vector<double>& scratch);
void orientation_avx2(const LaneClass& lane_class, const SweepStep& step, const OrientationView& view,
                      std::vector<double>& scratch);
void positions_avx512(const LaneClass& lane_class, const SweepStep& step, const PositionView& view, PairingCache cache,
                      std::vector<double>& scratch);
void orientation_avx512(const LaneClass& lane_class, const SweepStep& step, const OrientationView& view,
                        std::vector<double>& scratch);
void round_avx2(std::size_t count, const double* t_i, const double* t_j, const double* s, double* i, double* j);
void round_avx512(std::size_t count, const double* t_i, const double* t_j, const double* s, double* i, double* j);
void round_frames_avx2(std::size_t count, const Vec3* m, const Vec3* y, const Vec3* o, const Vec3* t, const double* s,
                       double* i, double* j, bool* sure);
void round_frames_avx512(std::size_t count, const Vec3* m, const Vec3* y, const Vec3* o, const Vec3* t, const double* s,
                         double* i, double* j, bool* sure);

}  // namespace sweeps

namespace {

using namespace sweeps;

#define QUAD_INLINE __attribute__((always_inline)) inline
#define QUAD_INLINE_LAMBDA __attribute__((always_inline))

// The position constraint of a vertex; inlined into the sweep kernels.
__attribute__((always_inline)) inline Vec3 constrain_point(const Level& level, std::uint64_t k, const Vec3& q) {
    const std::int64_t t = level.constraint_types[k];
    if (t == 1) {
        const Vec3& p = level.positions[k];
        const Vec3& a = level.constraint_dirs[k];
        double w = dot(Vec3{q.x - p.x, q.y - p.y, q.z - p.z}, a);
        return {(w * a.x) + p.x, (w * a.y) + p.y, (w * a.z) + p.z};
    }
    if (t == 2) return level.positions[k];
    return q;
}

// One vertex at a time, in plain scalar arithmetic: the updates of both solvers
// exactly as the lanes perform them, for vertices of very high degree.
Vec3 lattice_point(const Vec3& origin, const Vec3& direction, const Vec3& normal, const Vec3& target, double spacing);
Vec3 middle(const Vec3& pa, const Vec3& na, const Vec3& pb, const Vec3& nb);
Vec3 matched(const Vec3& reference, const Vec3& direction, const Vec3& normal);

__attribute__((noinline)) void update_position_alone(std::int64_t v, const std::int64_t* neighbours, std::int64_t count,
                                                     const PositionView& view) {
    const std::size_t D = static_cast<std::size_t>(count);
    const Vec3& pv = view.positions[v];
    const Vec3& nv = view.normals[v];
    const Vec3& ov = view.orientation[v];
    const Vec3 tv = cross(nv, ov);
    auto spacing = [&](std::int64_t u) { return view.spacing != nullptr ? view.spacing[u] : view.scale; };
    const double sv = spacing(v);
    std::vector<Vec3> paired(D);
    std::vector<double> edge_spacing(D);
    for (std::size_t k = 0; k < D; ++k) {
        const std::int64_t w = neighbours[k];
        const Vec3& ow = view.orientation[w];
        const Vec3 tw = cross(view.normals[w], ow);
        double c[4] = {dot(ov, ow), dot(ov, tw), dot(tv, ow), dot(tv, tw)};
        int best = 0;
        for (int q = 1; q < 4; ++q) {
            if (std::fabs(c[q]) > std::fabs(c[best])) best = q;
        }
        Vec3 r = (best == 0 || best == 2) ? ow : tw;
        if (c[best] < 0) r = negated(r);
        paired[k] = r;
        edge_spacing[k] = (sv + spacing(w)) * 0.5;
    }
    const std::int64_t w0 = neighbours[0];
    Vec3 a =
        lattice_point(view.field[v], ov, nv, middle(pv, nv, view.positions[w0], view.normals[w0]), edge_spacing[0]);
    Vec3 b = lattice_point(view.field[w0], paired[0], view.normals[w0], a, edge_spacing[0]);
    Vec3 y = onto_plane(b, pv, nv);
    const double inv = 1.0 / static_cast<double>(D);
    for (int pass = 0; pass < 2; ++pass) {
        Vec3 delta{0.0, 0.0, 0.0};
        for (std::size_t k = 0; k < D; ++k) {
            const std::int64_t w = neighbours[k];
            Vec3 ak = lattice_point(y, ov, nv, middle(pv, nv, view.positions[w], view.normals[w]), edge_spacing[k]);
            Vec3 bk = lattice_point(view.field[w], paired[k], view.normals[w], ak, edge_spacing[k]);
            delta = {delta.x + (bk.x - ak.x), delta.y + (bk.y - ak.y), delta.z + (bk.z - ak.z)};
        }
        y = {y.x + delta.x * inv, y.y + delta.y * inv, y.z + delta.z * inv};
        y = onto_plane(y, pv, nv);
    }
    const Vec3 q = lattice_point(y, ov, nv, pv, sv);
    view.field[v] = view.constrained ? constrain_point(*view.level, static_cast<std::uint64_t>(v), q) : q;
}

__attribute__((noinline)) void update_orientation_alone(std::int64_t v, const std::int64_t* neighbours,
                                                        std::int64_t deg, const OrientationView& view) {
    const Vec3& Nv = view.normals[v];
    Vec3 r = view.field[v].direction;
    if (deg > 0) {
        Vec3 q = tangent(view.field[neighbours[0]].direction, Nv);
        double len = length(q);
        if (len > degenerate_length) r = scaled(q, 1.0 / len);
    }
    for (int pass = 0; pass < 2; ++pass) {
        Vec3 s{0.0, 0.0, 0.0};
        for (std::int64_t e = 0; e < deg; ++e) {
            const std::int64_t w = neighbours[e];
            Vec3 mt = matched(r, view.field[w].direction, view.normals[w]);
            s = {s.x + mt.x, s.y + mt.y, s.z + mt.z};
        }
        if (view.curvature_weight > 0) {
            double G = std::max(1.0, static_cast<double>(deg));
            double h = G * (view.curvature_weight * view.curvature_strengths[v]);
            Vec3 mk = matched(r, view.curvature_dirs[v], Nv);
            s = {s.x + h * mk.x, s.y + h * mk.y, s.z + h * mk.z};
        }
        s = tangent(s, Nv);
        double len = length(s);
        if (len > degenerate_length) r = scaled(s, 1.0 / len);
    }
    // A constrained vertex keeps its constraint direction, which its bearing
    // holds from the level's start.
    if (view.constraint_types == nullptr || view.constraint_types[v] == 0) {
        view.field[v] = {.direction = r, .turn = cross(Nv, r)};
    }
}

template <int W>
struct Lanes {
    using D = typename LaneTypes<W>::D;
    using M = typename LaneTypes<W>::M;
    struct V3 {
        D x, y, z;
    };

    QUAD_INLINE static D splat(double a) {
        D v = {};
        for (int l = 0; l < W; ++l) v[l] = a;
        return v;
    }
    QUAD_INLINE static M splat_mask(std::int64_t a) {
        M v = {};
        for (int l = 0; l < W; ++l) v[l] = a;
        return v;
    }
    template <typename I>
    QUAD_INLINE static D gather(const double* a, const I* idx) {
        D v = {};
        for (int l = 0; l < W; ++l) v[l] = a[idx[l]];
        return v;
    }
    // The 3-vectors a[idx[0]] ... a[idx[W - 1]], one per lane. Assembling lanes
    // one value at a time costs the 4- and 8-lane kernels more than half of
    // their time, so where `rows` says every vector has a successor in its list
    // they are loaded as whole rows (the vector and the next one's x) and
    // transposed in registers.
    template <typename I>
    QUAD_INLINE static V3 gather(const Vec3* a, const I* idx, bool rows) {
        if constexpr (W == 4 || W == 8) {
            if (rows) return gather_rows(a, idx);
        }
        return gather(a, idx);
    }
    template <typename I>
    QUAD_INLINE static V3 gather_rows(const Vec3* a, const I* idx) {
        return from_rows([&](int l) {
            typename LaneTypes<4>::D r;
            std::memcpy(&r, &a[idx[l]], sizeof r);  // x, y, z, and the next vector's x
            return r;
        });
    }
    // The lanes of W rows of four values, each row x, y, z and one value more.
    template <typename Row>
    QUAD_INLINE static V3 from_rows(Row row) {
        using D4 = typename LaneTypes<4>::D;
        if constexpr (W == 8) {
            const D a0 = __builtin_shufflevector(row(0), row(1), 0, 1, 2, 3, 4, 5, 6, 7);
            const D a1 = __builtin_shufflevector(row(2), row(3), 0, 1, 2, 3, 4, 5, 6, 7);
            const D a2 = __builtin_shufflevector(row(4), row(5), 0, 1, 2, 3, 4, 5, 6, 7);
            const D a3 = __builtin_shufflevector(row(6), row(7), 0, 1, 2, 3, 4, 5, 6, 7);
            const D xy_low = __builtin_shufflevector(a0, a1, 0, 4, 8, 12, 1, 5, 9, 13);
            const D xy_high = __builtin_shufflevector(a2, a3, 0, 4, 8, 12, 1, 5, 9, 13);
            const D z_low = __builtin_shufflevector(a0, a1, 2, 6, 10, 14, 2, 6, 10, 14);
            const D z_high = __builtin_shufflevector(a2, a3, 2, 6, 10, 14, 2, 6, 10, 14);
            return {__builtin_shufflevector(xy_low, xy_high, 0, 1, 2, 3, 8, 9, 10, 11),
                    __builtin_shufflevector(xy_low, xy_high, 4, 5, 6, 7, 12, 13, 14, 15),
                    __builtin_shufflevector(z_low, z_high, 0, 1, 2, 3, 8, 9, 10, 11)};
        } else {
            const D4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
            const D4 xz_low = __builtin_shufflevector(r0, r1, 0, 4, 2, 6);
            const D4 y_low = __builtin_shufflevector(r0, r1, 1, 5, 3, 7);
            const D4 xz_high = __builtin_shufflevector(r2, r3, 0, 4, 2, 6);
            const D4 y_high = __builtin_shufflevector(r2, r3, 1, 5, 3, 7);
            return {__builtin_shufflevector(xz_low, xz_high, 0, 1, 4, 5),
                    __builtin_shufflevector(y_low, y_high, 0, 1, 4, 5),
                    __builtin_shufflevector(xz_low, xz_high, 2, 3, 6, 7)};
        }
    }
    // The directions of the bearings b[idx[0]] ... b[idx[W - 1]], one per lane,
    // or with `turn` their quarter turns, each loaded as a row with the value
    // after it.
    template <typename I>
    QUAD_INLINE static V3 gather(const Bearing* b, const I* idx, bool turn) {
        if constexpr (W == 4 || W == 8) {
            return from_rows([&](int l) {
                typename LaneTypes<4>::D r;
                std::memcpy(&r, turn ? &b[idx[l]].turn : &b[idx[l]].direction, sizeof r);
                return r;
            });
        } else {
            static_assert(W == 2);
            const Vec3& a0 = turn ? b[idx[0]].turn : b[idx[0]].direction;
            const Vec3& a1 = turn ? b[idx[1]].turn : b[idx[1]].direction;
            return {D{a0.x, a1.x}, D{a0.y, a1.y}, D{a0.z, a1.z}};
        }
    }
    template <typename I>
    QUAD_INLINE static V3 gather(const Vec3* a, const I* idx) {
        V3 r = {};
        for (int l = 0; l < W; ++l) {
            r.x[l] = a[idx[l]].x;
            r.y[l] = a[idx[l]].y;
            r.z[l] = a[idx[l]].z;
        }
        return r;
    }
    QUAD_INLINE static D load(const double* p) {
        D v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    QUAD_INLINE static void store(double* p, const D& v) { std::memcpy(p, &v, sizeof v); }
    QUAD_INLINE static V3 load3(const double* p) { return {load(p), load(p + W), load(p + 2 * W)}; }
    QUAD_INLINE static void store3(double* p, const V3& v) {
        store(p, v.x);
        store(p + W, v.y);
        store(p + 2 * W, v.z);
    }

    QUAD_INLINE static D dot(const V3& a, const V3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
    QUAD_INLINE static V3 cross(const V3& a, const V3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    QUAD_INLINE static D sqrt(const D& x) {
        D r = x;
        for (int l = 0; l < W; ++l) r[l] = std::sqrt(r[l]);
        return r;
    }
    QUAD_INLINE static D abs(const D& x) { return (D)((M)x & ~splat_mask(INT64_MIN)); }
#if defined(__AVX512DQ__)
    // Lane by lane the one of a and b of the larger magnitude, in one
    // instruction (vrangepd; 8 lanes only). Beside a number it drops a NaN.
    QUAD_INLINE static D larger_magnitude(const D& a, const D& b) {
        static_assert(W == 8);
        return (D)_mm512_range_pd(a, b, 0x0b);
    }
#endif
    QUAD_INLINE static D select(const M& m, const D& a, const D& b) { return m ? a : b; }
    QUAD_INLINE static V3 select(const M& m, const V3& a, const V3& b) {
        return {select(m, a.x, b.x), select(m, a.y, b.y), select(m, a.z, b.z)};
    }
    QUAD_INLINE static V3 negated(const V3& a) { return {-a.x, -a.y, -a.z}; }
    // A lane mask as one bit per lane, lane 0 the lowest, and back.
    QUAD_INLINE static std::uint8_t bits_of(const M& m) {
        unsigned bits = 0;
        for (int l = 0; l < W; ++l) bits |= static_cast<unsigned>(m[l] & 1) << l;
        return static_cast<std::uint8_t>(bits);
    }
    QUAD_INLINE static M lanes_of(std::uint8_t bits) {
        M lane = {};
        for (int l = 0; l < W; ++l) lane[l] = l;
        return ((splat_mask(bits) >> lane) & 1) != 0;
    }
    // a where bit l of `bits` is set, b elsewhere; and -a where it is set.
    QUAD_INLINE static V3 select(std::uint8_t bits, const V3& a, const V3& b) {
#if defined(__AVX512F__)
        if constexpr (W == 8) {
            return {(D)_mm512_mask_blend_pd(bits, (__m512d)b.x, (__m512d)a.x),
                    (D)_mm512_mask_blend_pd(bits, (__m512d)b.y, (__m512d)a.y),
                    (D)_mm512_mask_blend_pd(bits, (__m512d)b.z, (__m512d)a.z)};
        }
#endif
        return select(lanes_of(bits), a, b);
    }
    QUAD_INLINE static V3 negated_where(std::uint8_t bits, const V3& a) {
#if defined(__AVX512F__)
        if constexpr (W == 8) {
            const __m512i sign = _mm512_set1_epi64(INT64_MIN);
            auto flip = [&](const D& x) { return (D)_mm512_mask_xor_epi64((__m512i)x, bits, (__m512i)x, sign); };
            return {flip(a.x), flip(a.y), flip(a.z)};
        }
#endif
        return negated_where(lanes_of(bits), a);
    }
    // -a where m is set, a elsewhere: the sign bit flipped, as negation does.
    QUAD_INLINE static V3 negated_where(const M& m, const V3& a) {
        const M flip = m & splat_mask(INT64_MIN);
        return {(D)((M)a.x ^ flip), (D)((M)a.y ^ flip), (D)((M)a.z ^ flip)};
    }
    QUAD_INLINE static V3 scaled(const V3& a, const D& k) { return {a.x * k, a.y * k, a.z * k}; }

    // roundToIntegralTowardNegative. Below 2^52 in magnitude, adding and
    // removing 2^52 rounds |x| to an integer exactly; stepping down where that
    // overshot gives the floor, signed zeros included. Larger values, infinities
    // and NaN are already integral or pass through unchanged.
    static constexpr int floor_mode = 0x09;        // towards negative infinity, no inexact exception
    static constexpr int current_rounding = 0x04;  // the instruction's own rounding, not an override
    QUAD_INLINE static D floor(const D& x) {
#if defined(__AVX2__) || defined(__AVX512F__)
        // AVX and AVX-512 have the rounding itself, one instruction (vroundpd,
        // vrndscalepd with rounding towards negative infinity).
        if constexpr (W == 4) return __builtin_ia32_roundpd256(x, floor_mode);
        if constexpr (W == 8) return __builtin_ia32_rndscalepd_mask(x, floor_mode, x, 0xff, current_rounding);
#endif
        const M sign = splat_mask(INT64_MIN);
        const D big = splat(4503599627370496.0);
        const M bits = (M)x;
        const D magnitude = (D)(bits & ~sign);
        D r = (magnitude + big) - big;
        r = (D)((M)r | (bits & sign));
        r = r - (D)((M)splat(1.0) & (M)(r > x));
        return select((M)(magnitude < big), r, x);
    }

    // What the lattice rounding divides by: the spacing and its reciprocal
    // (see `nearest` and `Frame`). The reciprocal is NaN where the spacing is
    // so small or so large that it or a quotient might leave the normal range,
    // which sends those lanes to the division.
    struct Spacing {
        D s;
        D inverse;
    };
    QUAD_INLINE static Spacing spacing(const D& s) {
        const D magnitude = abs(s);
        const M usable = (M)(magnitude >= 0x1p-900) & (M)(magnitude <= 0x1p900);
        return {s, select(usable, 1.0 / s, splat(__builtin_nan("")))};
    }

    // floor((t / s) + 0.5) for the two coordinates of a lattice rounding. A
    // division is the costliest instruction of the update, and the rounding
    // needs only the integer it lands on, so the 4- and 8-lane kernels divide
    // only where that integer is in doubt. For |q| < 2^30, q = t * (1 / s) is
    // within 2^-21 of the quotient t / s as the division rounds it; adding and
    // removing 1.5 * 2^52 rounds q to its nearest integer r exactly, and q - r
    // is exact. Where |q - r| < 1/2 - 2^-20 the quotient lies within
    // 1/2 - 2^-21 of r too, so adding 1/2 to it rounds to a value strictly
    // between r and r + 1 (its rounding step there is at most 2^-23), whose
    // floor is r. Otherwise (a coordinate within about 2^-20 of a half, a
    // quotient of 2^30 or more, an infinity or a NaN) every lane divides.
    QUAD_INLINE static void nearest(const D& ti, const D& tj, const Spacing& s, D& i, D& j) {
        if constexpr (W != 2) {
            const D qi = quotient(ti, s.inverse), qj = quotient(tj, s.inverse);
            D ri, rj, off_i, off_j;
            rounded(qi, ri, off_i);
            rounded(qj, rj, off_j);
            if (settled(qi, off_i, qj, off_j)) {
                i = ri;
                j = rj;
                return;
            }
        }
        divided(ti, tj, s, i, j);
    }
    // The integer r nearest q (ties to even), and q - r, for |q| < 2^51. AVX-512
    // has the difference in one instruction (vreducepd), and r is then q less
    // it, exactly; elsewhere adding and removing 1.5 * 2^52 rounds q. Both give
    // +0 for a zero r, as the division's rounding does, except that the
    // difference of -0 is +0, which leaves r at -0: q must not be -0 (see
    // `quotient`).
    QUAD_INLINE static void rounded(const D& q, D& r, D& off) {
#if defined(__AVX512DQ__)
        if constexpr (W == 8) {
            constexpr int to_nearest = 0x08;  // ties to even, no inexact exception, no fraction bits kept
            off = _mm512_reduce_pd(q, to_nearest);
            r = q - off;
            return;
        }
#endif
        const D shift = splat(0x1.8p52);
        r = (q + shift) - shift;
        off = q - r;
    }
    // Whether every lane's roundings of qi, qj, which they miss by off_i and
    // off_j, are those of the division (see `nearest`).
    QUAD_INLINE static bool settled(const D& qi, const D& off_i, const D& qj, const D& off_j) {
        return all_settled(settled_lanes(every_lane_settled(), qi, off_i, qj, off_j));
    }
    // The lanes whose fast roundings (see `nearest`) a run of them has found to
    // be those of the division, a bit or a lane each. The position sweeps round
    // a whole loop of neighbours this way and test the lanes once at its end,
    // where a test and a branch at every rounding cost a tenth of their time;
    // where one is in doubt, the loop runs again, dividing throughout.
#if defined(__AVX512DQ__)
    using Settled = std::conditional_t<W == 8, __mmask8, M>;
#else
    using Settled = M;
#endif
    QUAD_INLINE static Settled every_lane_settled() {
        if constexpr (std::is_same_v<Settled, M>) {
            return splat_mask(-1);
        } else {
            return 0xff;
        }
    }
    QUAD_INLINE static bool all_settled(const Settled& ok) {
        if constexpr (std::is_same_v<Settled, M>) {
            return all(ok);
        } else {
            return ok == 0xff;
        }
    }
    // `ok` without the lanes whose roundings of qi, qj, which they miss by
    // off_i and off_j, may not be the division's.
    QUAD_INLINE static Settled settled_lanes(const Settled& ok, const D& qi, const D& off_i, const D& qj,
                                             const D& off_j) {
#if defined(__AVX512DQ__)
        if constexpr (W == 8) {
            // vrangepd takes the larger magnitude of two lanes in one
            // instruction, where abs and a comparison of each took two. It
            // drops a NaN beside a number, which costs nothing here: a lane
            // whose q is a NaN keeps it through the rounding, as the division
            // would (only its payload may differ, which no answer compares);
            // where q is infinite its own bound fails; where both are NaN (a
            // spacing without a usable reciprocal) the result is a NaN and fails.
            const D off = larger_magnitude(off_i, off_j);
            const D size = larger_magnitude(qi, qj);
            const __mmask8 m = _mm512_mask_cmp_pd_mask(ok, off, splat(0.5 - 0x1p-20), _CMP_LT_OQ);
            return _mm512_mask_cmp_pd_mask(m, size, splat(0x1p30), _CMP_LT_OQ);
        } else
#endif
        {
            return ok & (M)(abs(off_i) < 0.5 - 0x1p-20) & (M)(abs(off_j) < 0.5 - 0x1p-20) & (M)(abs(qi) < 0x1p30) &
                   (M)(abs(qj) < 0x1p30);
        }
    }
    // t / s as t times the reciprocal, never -0 for `rounded`: adding +0 turns
    // -0 into +0 and leaves every other value as it is, and a fused multiply
    // and add of +0 rounds the product once, as the multiplication does, in
    // one instruction.
    QUAD_INLINE static D quotient(const D& t, const D& inverse) {
#if defined(__AVX512DQ__)
        if constexpr (W == 8) return _mm512_fmadd_pd(t, inverse, _mm512_setzero_pd());
#endif
        return t * inverse;
    }
    // `nearest`, its fast roundings taken as they come and `ok` told where
    // they may be wrong; the 2-lane kernel always divides.
    QUAD_INLINE static void nearest(const D& ti, const D& tj, const Spacing& s, D& i, D& j, Settled& ok) {
        if constexpr (W != 2) {
            const D qi = quotient(ti, s.inverse), qj = quotient(tj, s.inverse);
            D off_i, off_j;
            rounded(qi, i, off_i);
            rounded(qj, j, off_j);
            ok = settled_lanes(ok, qi, off_i, qj, off_j);
        } else {
            divided(ti, tj, s, i, j);
        }
    }
    QUAD_INLINE static void divided(const D& ti, const D& tj, const Spacing& s, D& i, D& j) {
        i = floor((ti / s.s) + 0.5);
        j = floor((tj / s.s) + 0.5);
    }

    // `nearest` over whole arrays, a vector at a time (for the tests); `count`
    // is a multiple of W.
    static void round(std::size_t count, const double* t_i, const double* t_j, const double* s, double* i, double* j) {
        for (std::size_t at = 0; at < count; at += W) {
            D ri, rj;
            nearest(load(t_i + at), load(t_j + at), spacing(load(s + at)), ri, rj);
            store(i + at, ri);
            store(j + at, rj);
        }
    }

    // The lattice point nearest a middle point m from a point y rounds
    // (m - y) . o / s and (m - y) . t / s, with o the vertex's direction and t
    // its quarter turn. Through a level's position sweeps m, o, t and s stay
    // the same while y moves, so the sweeps keep each middle point's frame
    // coordinates m . o / s and m . t / s, and estimate the quotients as their
    // differences from y's: two subtractions where the difference vector and
    // its products took fifteen operations. The rounding errors of both ways
    // put the estimate within 11.1 * 2^-53 * (E(m) + E(y)) of the quotient the
    // division gives, where E(p) = (|p.x| + |p.y| + |p.z|) * max(1, the largest
    // magnitude in o and t) / s. Where both extents are below `frame_bound`
    // that is less than 2^-23, and where E(y) is below three times the bound
    // (the 8-lane kernel bounds y by its largest magnitude) less than 2^-22:
    // both well inside the margin of `nearest`, so a lane whose estimate is
    // not in doubt by that margin rounds to the integer the division gives.
    // A point beyond the bound has NaN coordinates, both at once (so that no
    // test that passes over a NaN beside a number can miss it), which put its
    // lanes in doubt.
    static constexpr double frame_bound = 0x1p25;
    struct Frame {
        D i, j;
    };
    // max(1, the largest magnitude in o and t): what bounds |p . o| and
    // |p . t| by |p.x| + |p.y| + |p.z|, and keeps every product of the rounding
    // finite within the bound.
    QUAD_INLINE static D frame_reach(const V3& o, const V3& t) {
        D reach = splat(1.0);
        auto widen = [&](const D& c) QUAD_INLINE_LAMBDA {
            const D a = abs(c);
            reach = select((M)(a > reach) | (M)(a != a), a, reach);
        };
        widen(o.x), widen(o.y), widen(o.z), widen(t.x), widen(t.y), widen(t.z);
        return reach;
    }
    QUAD_INLINE static D extent(const V3& p) { return (abs(p.x) + abs(p.y)) + abs(p.z); }
    // m's frame coordinates for the reciprocal `inverse` of the spacing.
    QUAD_INLINE static Frame frame(const V3& m, const V3& o, const V3& t, const D& reach, const D& inverse) {
        // Never -0, so that no difference from them is -0 either (see `rounded`).
        const D i = dot(m, o) * inverse + 0.0, j = dot(m, t) * inverse + 0.0;
        const M near = (M)(extent(m) * reach * abs(inverse) < frame_bound) & (M)(i == i) & (M)(j == j);
        const D nan = splat(__builtin_nan(""));
        return {select(near, i, nan), select(near, j, nan)};
    }
    // A point y from which the sweeps round by frame coordinates: y . o and
    // y . t, not yet divided by a spacing, and E(y) times the spacing.
    struct Origin {
        V3 y;
        Frame at;
        D extent;
    };
    QUAD_INLINE static Origin origin(const V3& y, const V3& o, const V3& t, const D& reach) {
        const D i = dot(y, o), j = dot(y, t);
#if defined(__AVX512DQ__)
        if constexpr (W == 8) {
            // Each coordinate plus the other times zero, one fused multiply
            // and add each: the product is +-0 for a number, which leaves the
            // sum as it is (a -0 may come out +0, which no difference from a
            // frame coordinate tells, as those are never -0), and NaN for an
            // infinity or a NaN, which both coordinates then carry. Where the
            // comparisons, their mask and two blends took five instructions.
            // The extent is the largest magnitude, vrangepd in two where the
            // sum of three took five: at least a third of E(y) (see `Frame`).
            const D zero = _mm512_setzero_pd();
            const D largest = larger_magnitude(larger_magnitude(y.x, y.y), y.z);
            return {y, {_mm512_fmadd_pd(j, zero, i), _mm512_fmadd_pd(i, zero, j)}, largest * reach};
        }
#endif
        const M number = (M)(i == i) & (M)(j == j);
        const D nan = splat(__builtin_nan(""));
        return {y, {select(number, i, nan), select(number, j, nan)}, extent(y) * reach};
    }
    // `ok` without the lanes where the origin lies beyond the bound for the
    // reciprocal `inverse` of the spacing.
    QUAD_INLINE static Settled within(const Settled& ok, const Origin& from, const D& inverse) {
        const D size = from.extent * abs(inverse);
        if constexpr (std::is_same_v<Settled, M>) {
            return ok & (M)(size < frame_bound);
        } else {
            return _mm512_mask_cmp_pd_mask(ok, size, splat(frame_bound), _CMP_LT_OQ);
        }
    }
    // The lattice point nearest the middle point whose frame coordinates are
    // `at`, from the origin y whose coordinates divided by the spacing are
    // (y_i, y_j): as `lattice` rounds it where `ok` keeps its lanes.
    QUAD_INLINE static V3 lattice(const V3& y, const D& y_i, const D& y_j, const Frame& at, const V3& o, const V3& t,
                                  const D& s, Settled& ok) {
        D i, j, off_i, off_j;
        rounded(at.i - y_i, i, off_i);
        rounded(at.j - y_j, j, off_j);
        ok = settled_offsets(ok, off_i, off_j);
        return {y.x + ((i * o.x + j * t.x) * s), y.y + ((i * o.y + j * t.y) * s), y.z + ((i * o.z + j * t.z) * s)};
    }
    // `ok` without the lanes whose roundings, which miss their values by off_i
    // and off_j, may not be those of the division: the magnitudes are bounded
    // already, as they are for frame coordinates.
    QUAD_INLINE static Settled settled_offsets(const Settled& ok, const D& off_i, const D& off_j) {
#if defined(__AVX512DQ__)
        if constexpr (W == 8) {
            const D off = larger_magnitude(off_i, off_j);
            return _mm512_mask_cmp_pd_mask(ok, off, splat(0.5 - 0x1p-20), _CMP_LT_OQ);
        } else
#endif
        {
            return ok & (M)(abs(off_i) < 0.5 - 0x1p-20) & (M)(abs(off_j) < 0.5 - 0x1p-20);
        }
    }

    // The frame rounding over whole arrays, a vector at a time (for the
    // tests): the coordinates of the lattice point nearest m[k] from y[k] in
    // the frame o[k], t[k] with spacing s[k], and whether the estimate was
    // sure of them; where it was not, i and j are what it guessed. `count` is
    // a multiple of W.
    static void round_frames(std::size_t count, const Vec3* m, const Vec3* y, const Vec3* o, const Vec3* t,
                             const double* s, double* i, double* j, bool* sure) {
        for (std::size_t at = 0; at < count; at += W) {
            const V3 mv = gather(m + at, lane_numbers()), yv = gather(y + at, lane_numbers());
            const V3 ov = gather(o + at, lane_numbers()), tv = gather(t + at, lane_numbers());
            const Spacing sp = spacing(load(s + at));
            const D reach = frame_reach(ov, tv);
            const Frame f = frame(mv, ov, tv, reach, sp.inverse);
            const Origin from = origin(yv, ov, tv, reach);
            Settled ok = within(every_lane_settled(), from, sp.inverse);
            D off_i, off_j, ri, rj;
            rounded(f.i - from.at.i * sp.inverse, ri, off_i);
            rounded(f.j - from.at.j * sp.inverse, rj, off_j);
            ok = settled_offsets(ok, off_i, off_j);
            store(i + at, ri);
            store(j + at, rj);
            for (int l = 0; l < W; ++l) sure[at + l] = (lane_bits(ok) >> l) & 1;
        }
    }
    QUAD_INLINE static const std::int64_t* lane_numbers() {
        static constexpr std::int64_t numbers[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        return numbers;
    }
    QUAD_INLINE static unsigned lane_bits(const Settled& ok) {
        if constexpr (std::is_same_v<Settled, M>) {
            return bits_of(ok);
        } else {
            return ok;
        }
    }

    // lattice_round with the second axis E = N x D given.
    QUAD_INLINE static V3 lattice(const V3& P, const V3& Dir, const V3& E, const V3& T, const Spacing& sp) {
        return lattice(P, Dir, E, T, sp,
                       [&](const D& ti, const D& tj, D& i, D& j) QUAD_INLINE_LAMBDA { nearest(ti, tj, sp, i, j); });
    }
    // The same with the roundings of `nearest` that leave their doubts in `ok`.
    QUAD_INLINE static V3 lattice(const V3& P, const V3& Dir, const V3& E, const V3& T, const Spacing& sp,
                                  Settled& ok) {
        return lattice(P, Dir, E, T, sp,
                       [&](const D& ti, const D& tj, D& i, D& j) QUAD_INLINE_LAMBDA { nearest(ti, tj, sp, i, j, ok); });
    }
    // The same dividing in every lane.
    QUAD_INLINE static V3 lattice_divided(const V3& P, const V3& Dir, const V3& E, const V3& T, const Spacing& sp) {
        return lattice(P, Dir, E, T, sp,
                       [&](const D& ti, const D& tj, D& i, D& j) QUAD_INLINE_LAMBDA { divided(ti, tj, sp, i, j); });
    }
    template <typename Round>
    QUAD_INLINE static V3 lattice(const V3& P, const V3& Dir, const V3& E, const V3& T, const Spacing& sp,
                                  Round round) {
        const V3 d = {T.x - P.x, T.y - P.y, T.z - P.z};
        D i, j;
        round(dot(d, Dir), dot(d, E), i, j);
        const D s = sp.s;
        return {P.x + ((i * Dir.x + j * E.x) * s), P.y + ((i * Dir.y + j * E.y) * s),
                P.z + ((i * Dir.z + j * E.z) * s)};
    }
    QUAD_INLINE static V3 onto_plane(const V3& q, const V3& p, const V3& n) {
        const D d = ((q.x - p.x) * n.x + (q.y - p.y) * n.y) + (q.z - p.z) * n.z;
        return {q.x - d * n.x, q.y - d * n.y, q.z - d * n.z};
    }
    QUAD_INLINE static V3 tangent(const V3& v, const V3& n) {
        const D d = dot(v, n);
        return {v.x - d * n.x, v.y - d * n.y, v.z - d * n.z};
    }
    QUAD_INLINE static V3 middle_point(const V3& pa, const V3& na, const V3& pb, const V3& nb) {
        const D c = dot(na, nb);
        const D m = dot(na, pb) - dot(na, pa);
        const D f = dot(nb, pa) - dot(nb, pb);
        const D r = 1.0 / ((1.0 - c * c) + 0.0001);
        const D la = (2.0 * (m - f * c)) * r;
        const D lb = (2.0 * (f - m * c)) * r;
        return {((pa.x + pb.x) * 0.5) - ((la * na.x + lb * nb.x) * 0.25),
                ((pa.y + pb.y) * 0.5) - ((la * na.y + lb * nb.y) * 0.25),
                ((pa.z + pb.z) * 0.5) - ((la * na.z + lb * nb.z) * 0.25)};
    }
    // match_to(r, d, n) with c = n x d given.
    QUAD_INLINE static V3 match(const V3& r, const V3& d, const V3& c) {
        const D a = dot(d, r);
        const D b = dot(c, r);
#if defined(__AVX512F__)
        if constexpr (W == 8) {
            // In mask registers throughout: the sign is flipped by one masked
            // exclusive or per coordinate, where a vector of sign bits had to
            // be made from the mask first.
            const __mmask8 use_c = _mm512_cmp_pd_mask(abs(b), abs(a), _CMP_GT_OQ);
            const __mmask8 negative =
                _mm512_cmp_pd_mask(_mm512_mask_blend_pd(use_c, a, b), _mm512_setzero_pd(), _CMP_LT_OQ);
            return negated_where(negative, select(use_c, c, d));
        }
#endif
        const M use_c = (M)(abs(b) > abs(a));
        // The sign of the chosen product: one blend and one comparison, where
        // comparing both and combining the masks took five instructions.
        const M negative = (M)(select(use_c, b, a) < 0.0);
        return negated_where(negative, select(use_c, c, d));
    }

#if defined(__AVX512F__)
    // s + match(r, d, c) in the lanes of `lanes`, s elsewhere. The match's
    // sign goes in as a product by -1 or +1 within one fused multiply-add per
    // coordinate: that product is exact, so the one rounding is the sum's, and
    // the sign costs one instruction instead of an exclusive or per
    // coordinate; the lanes left out cost nothing either.
    QUAD_INLINE static void add_match(V3& s, const V3& r, const V3& d, const V3& c, __mmask8 lanes) {
        const D a = dot(d, r);
        const D b = dot(c, r);
        const __mmask8 use_c = _mm512_cmp_pd_mask(abs(b), abs(a), _CMP_GT_OQ);
        const __m512d product = _mm512_mask_blend_pd(use_c, a, b);
        // -1 where the chosen product is below zero (a negative number or
        // -infinity), +1 where it is not (zeros of either sign and NaN too):
        // one response per class of the value. A product below zero has no
        // NaN in its vector, so no NaN's sign depends on the -1.
        const __m512i below_zero_table = _mm512_set1_epi64(0xa9a9aaaa);
        const __m512d sign = _mm512_fixupimm_pd(product, product, below_zero_table, 0);
        const V3 m = select(use_c, c, d);
        s = {(D)_mm512_mask3_fmadd_pd(m.x, sign, s.x, lanes), (D)_mm512_mask3_fmadd_pd(m.y, sign, s.y, lanes),
             (D)_mm512_mask3_fmadd_pd(m.z, sign, s.z, lanes)};
    }
#endif

    // One group of a class's layout (see `group` in lanes.h).
    template <typename I>
    struct Group {
        const I* at;

        QUAD_INLINE int lanes() const { return static_cast<int>(at[0] & group::lane_count); }
        QUAD_INLINE bool rows() const { return (at[0] & group::whole_rows) != 0; }
        QUAD_INLINE bool ragged() const { return (at[0] & group::ragged) != 0; }
        QUAD_INLINE std::int64_t most() const { return at[1]; }
        QUAD_INLINE const I* v() const { return at + group::head; }
        QUAD_INLINE const I* deg() const { return at + group::head + W; }
        QUAD_INLINE const I* w(std::int64_t k) const { return at + group::head + (2 + k) * W; }
    };

    // A class is walked one group ahead: while a group is computed, the 3-vectors
    // the next one will gather are already requested from memory. The gathers
    // jump about a level far larger than the caches, and waiting on them took
    // about half of the sweeps' time.
    template <typename I>
    struct Walk {
        const I* at;
        const I* end;
        bool started = false;  // a group has been taken
        // Where the class's groups end: `next_spread` requests groups past
        // the step's end up to there, the start of the class's next step.
        const I* reach = end;

        QUAD_INLINE Walk(const I* begin, const I* end_) : at(begin), end(end_) {}
        // The next group (null when the step is done); requests the rows of
        // the lists of the group after it, for its vertices and their neighbours.
        template <typename... Lists>
        QUAD_INLINE bool next(Group<I>& g, const Lists*... lists) {
            if (at == end) return false;
            g.at = at;
            at += group::size(W, at[1]);
            if (at != end) request(lists...);
            return true;
        }
        template <typename... Lists>
        QUAD_INLINE void request(const Lists*... lists) const {
            const std::size_t size = group::size(W, at[1]);
            const char* stop = reinterpret_cast<const char*>(end);
            for (const char* p = reinterpret_cast<const char*>(at) + layout_lead;
                 p < reinterpret_cast<const char*>(at + size) + layout_lead && p < stop; p += 64) {
                __builtin_prefetch(p);
            }
            // A row at a time, its lanes unrolled: the loop's own counting
            // was as many instructions as the requests.
            const I* v = at + group::head;
#pragma GCC unroll 8
            for (int l = 0; l < W; ++l) (prefetch(lists + v[l]), ...);
            const I* w = v + 2 * W;
            for (std::int64_t k = 0; k < at[1]; ++k, w += W) {
#pragma GCC unroll 8
                for (int l = 0; l < W; ++l) (prefetch(lists + w[l]), ...);
            }
        }
        // As `next`, for the position sweeps: of each row of neighbours only
        // the first and the last lane's are requested. A group's vertices
        // follow one another in the class's order, which is mostly an order
        // in space, so the rows of the lanes between lie mostly near those;
        // requesting every lane's cost the position sweeps more instructions
        // than the waits it saved (5 % of their time at 200,000 vertices,
        // and no gain at 1,000,000).
        template <typename... Lists>
        QUAD_INLINE bool next_outer(Group<I>& g, const Lists*... lists) {
            if (at == end) return false;
            g.at = at;
            at += group::size(W, at[1]);
            if (at != end) request_outer(lists...);
            return true;
        }
        // As `next`, for the position sweeps where the rows are scattered
        // (the coarser levels, see `PositionView::lines`): every lane's rows
        // are requested, but not all at once. A group's requests made
        // together queued for the few lines the core fetches at a time, and
        // the update after them waited in that queue; instead the caller
        // requests the rows of the group two ahead, `later` (null where there
        // is none), one row as it reads each of its own (`request_rows`),
        // beyond the step's end into the class's next step, whose first
        // groups had nothing requested otherwise. Only the second group of a
        // walk is requested whole, at the first.
        QUAD_INLINE bool next_spread(Group<I>& g, const I*& later, const Vec3* const* lists, int count) {
            if (at == end) return false;
            const bool first = !started;
            started = true;
            g.at = at;
            at += group::size(W, at[1]);
            later = nullptr;
            if (at != end) {
                request_layout();
                request_vertices(at, lists, 4);
                if (first) request_rows(at, 0, at[1], lists, count);
            }
            if (at != reach) {
                const I* after = at + group::size(W, at[1]);
                if (after != reach) later = after;
            }
            return true;
        }
        // The lists' rows of the vertices of the group at `g`, and of its
        // neighbours `from` to `to`.
        QUAD_INLINE static void request_vertices(const I* g, const Vec3* const* lists, int count) {
            const I* v = g + group::head;
            for (int i = 0; i < count; ++i) {
#pragma GCC unroll 8
                for (int l = 0; l < W; ++l) prefetch(lists[i] + v[l]);
            }
        }
        QUAD_INLINE static void request_rows(const I* g, std::int64_t from, std::int64_t to, const Vec3* const* lists,
                                             int count) {
            for (std::int64_t k = from; k < to; ++k) {
                const I* w = g + group::head + (2 + k) * W;
                for (int i = 0; i < count; ++i) {
#pragma GCC unroll 8
                    for (int l = 0; l < W; ++l) prefetch(lists[i] + w[l]);
                }
            }
        }
        // The requests of `next_outer`, in a call of their own: inlined into
        // the sweep's loop, their rows cost more than their instructions.
        template <typename... Lists>
        __attribute__((noinline)) void request_outer(const Lists*... lists) const {
            request_layout();
            const I* v = at + group::head;
            for (int l = 0; l < W; ++l) (prefetch(lists + v[l]), ...);
            const I* w = v + 2 * W;
            for (std::int64_t k = 0; k < at[1]; ++k, w += W)
                ((prefetch(lists + w[0]), prefetch(lists + w[W - 1])), ...);
        }
        // The lines of the layout `layout_lead` bytes past the group at `at`.
        QUAD_INLINE void request_layout() const {
            const std::size_t size = group::size(W, at[1]);
            const char* stop = reinterpret_cast<const char*>(end);
            for (const char* p = reinterpret_cast<const char*>(at) + layout_lead;
                 p < reinterpret_cast<const char*>(at + size) + layout_lead && p < stop; p += 64) {
                __builtin_prefetch(p);
            }
        }
        // How far ahead of the group being fetched the layout is requested: a
        // few groups, so that reading the numbers of the group ahead does not
        // wait on memory either.
        static constexpr std::ptrdiff_t layout_lead = 2048;
        // The line a vector starts on. A row load runs into the next line for
        // three vectors in eight; requesting that line as well, one more
        // instruction per list and neighbour entry, cost more than its waits.
        QUAD_INLINE static void prefetch(const Vec3* p) { __builtin_prefetch(p); }
        QUAD_INLINE static void prefetch(const Bearing* p) { __builtin_prefetch(p); }
    };

    // The cache lines of the values from `begin` up to `end`.
    QUAD_INLINE static void request_lines(const double* begin, const double* end) {
        for (const char* p = reinterpret_cast<const char*>(begin); p < reinterpret_cast<const char*>(end); p += 64) {
            __builtin_prefetch(p);
        }
    }

    // Room for `count` working values starting on a cache line: a vector that
    // straddles two lines costs two accesses, and a vector store that does
    // cannot be forwarded to the load after it as one.
    QUAD_INLINE static double* whole_lines(std::vector<double>& scratch, std::size_t count) {
        constexpr std::size_t line = 64;
        if (scratch.size() < count + line / sizeof(double)) scratch.resize(count + line / sizeof(double));
        const std::size_t offset = reinterpret_cast<std::uintptr_t>(scratch.data()) % line;
        return scratch.data() + (offset == 0 ? 0 : (line - offset) / sizeof(double));
    }

    // (a[odd], b[odd], a[odd + 2], b[odd + 2], ...): lane l's pair of a and b,
    // for the even lanes or the odd ones.
    template <int odd>
    QUAD_INLINE static D lane_pairs(const D& a, const D& b) {
        if constexpr (W == 8) {
            return __builtin_shufflevector(a, b, odd, 8 + odd, 2 + odd, 10 + odd, 4 + odd, 12 + odd, 6 + odd, 14 + odd);
        } else if constexpr (W == 4) {
            return __builtin_shufflevector(a, b, odd, 4 + odd, 2 + odd, 6 + odd);
        } else {
            return __builtin_shufflevector(a, b, odd, 2 + odd);
        }
    }
    // Whether every lane of m is set.
    QUAD_INLINE static bool all(const M& m) {
#if defined(__AVX512F__)
        if constexpr (W == 8) return _mm512_cmpneq_epi64_mask((__m512i)m, (__m512i)splat_mask(0)) == 0xff;
#endif
#if defined(__AVX__)
        if constexpr (W == 4) return _mm256_movemask_pd((__m256d)m) == 0xf;
#endif
        for (int l = 0; l < W; ++l) {
            if (m[l] == 0) return false;
        }
        return true;
    }
    // W numbers of a group's layout as lanes.
    template <typename I>
    QUAD_INLINE static M lanes_of(const I* numbers) {
        if constexpr (sizeof(I) == sizeof(std::int64_t)) {
            M n;
            std::memcpy(&n, numbers, sizeof n);
            return n;
        } else {
            typename LaneTypes<W>::M32 n;
            std::memcpy(&n, numbers, sizeof n);
            return __builtin_convertvector(n, M);
        }
    }
    // Whether the W vertices numbered at `v` follow one another, so that their
    // 3-vectors fill one run of memory.
    template <typename I>
    QUAD_INLINE static bool consecutive(const I* v) {
#if defined(__AVX512VL__)
        if constexpr (sizeof(I) == sizeof(std::int32_t) && W == 8) {
            // The numbers less 0, 1, 2, ... compared with the first into a
            // mask: one instruction fewer than the test below.
            __m256i n;
            std::memcpy(&n, v, sizeof n);
            const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
            return _mm256_cmpneq_epi32_mask(_mm256_sub_epi32(n, steps), _mm256_set1_epi32(v[0])) == 0;
        }
#endif
#if defined(__AVX__)
        if constexpr (sizeof(I) == sizeof(std::int32_t) && (W == 4 || W == 8)) {
            // The numbers' steps from the first, against 0, 1, 2, ... as one
            // test of a whole register: widening them to 64-bit lanes first
            // took three times the instructions.
            using M32 = typename LaneTypes<W>::M32;
            M32 n, step;
            std::memcpy(&n, v, sizeof n);
            for (int l = 0; l < W; ++l) step[l] = l;
            const M32 off = (n - v[0]) ^ step;
            if constexpr (W == 8) return _mm256_testz_si256((__m256i)off, (__m256i)off) != 0;
            if constexpr (W == 4) return _mm_testz_si128((__m128i)off, (__m128i)off) != 0;
        }
#endif
        M step = {};
        for (int l = 0; l < W; ++l) step[l] = l;
        return all((M)(lanes_of(v) == splat_mask(v[0]) + step));
    }
    // The lanes' 3-vectors a, one after the other from `out` (x, y, z of lane
    // 0, then of lane 1, ...): three vector stores where lane by lane it took
    // one store of each value.
    QUAD_INLINE static void store_interleaved(double* out, const V3& a) {
        if constexpr (W == 8) {
            // x0 y0 z0 x1 y1 z1 x2 y2 | z2 x3 y3 z3 x4 y4 z4 x5 | y5 z5 x6 y6 z6 x7 y7 z7
            const D xy0 = __builtin_shufflevector(a.x, a.y, 0, 8, 0, 1, 9, 1, 2, 10);
            const D xy1 = __builtin_shufflevector(a.x, a.y, 2, 3, 11, 3, 4, 12, 4, 5);
            const D xy2 = __builtin_shufflevector(a.x, a.y, 13, 5, 6, 14, 6, 7, 15, 7);
            store(out, __builtin_shufflevector(xy0, a.z, 0, 1, 8, 3, 4, 9, 6, 7));
            store(out + 8, __builtin_shufflevector(xy1, a.z, 10, 1, 2, 11, 4, 5, 12, 7));
            store(out + 16, __builtin_shufflevector(xy2, a.z, 0, 13, 2, 3, 14, 5, 6, 15));
        } else if constexpr (W == 4) {
            // x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3
            const D xy0 = __builtin_shufflevector(a.x, a.y, 0, 4, 0, 1);
            const D xy1 = __builtin_shufflevector(a.x, a.y, 5, 5, 2, 6);
            const D xy2 = __builtin_shufflevector(a.x, a.y, 3, 3, 7, 3);
            store(out, __builtin_shufflevector(xy0, a.z, 0, 1, 4, 3));
            store(out + 4, __builtin_shufflevector(xy1, a.z, 0, 5, 2, 3));
            store(out + 8, __builtin_shufflevector(xy2, a.z, 6, 1, 2, 7));
        } else {
            store(out, D{a.x[0], a.y[0]});
            store(out + 2, D{a.z[0], a.x[1]});
            store(out + 4, D{a.y[1], a.z[1]});
        }
    }
    // The lanes' 3-vectors as they lie one after the other from `in`: the
    // reverse of `store_interleaved`, three vector loads where a gather loads
    // each lane's row and moves it into place.
    QUAD_INLINE static V3 load_interleaved(const double* in) {
#if defined(__AVX__)
        if constexpr (W == 4) {
            // Pairs of values, lanes 0 and 1 in the low half, 2 and 3 in the
            // high: x y, z x and y z; then one blend or shuffle each.
            const __m256d xy = _mm256_loadu2_m128d(in + 6, in), zx = _mm256_loadu2_m128d(in + 8, in + 2),
                          yz = _mm256_loadu2_m128d(in + 10, in + 4);
            return {(D)_mm256_blend_pd(xy, zx, 0b1010), (D)_mm256_shuffle_pd(xy, yz, 0b0101),
                    (D)_mm256_blend_pd(zx, yz, 0b1010)};
        }
#endif
        const D a = load(in), b = load(in + W), c = load(in + 2 * W);
        if constexpr (W == 8) {
            const D x = __builtin_shufflevector(a, b, 0, 3, 6, 9, 12, 15, 0, 0);
            const D y = __builtin_shufflevector(a, b, 1, 4, 7, 10, 13, 0, 0, 0);
            const D z = __builtin_shufflevector(a, b, 2, 5, 8, 11, 14, 0, 0, 0);
            return {__builtin_shufflevector(x, c, 0, 1, 2, 3, 4, 5, 10, 13),
                    __builtin_shufflevector(y, c, 0, 1, 2, 3, 4, 8, 11, 14),
                    __builtin_shufflevector(z, c, 0, 1, 2, 3, 4, 9, 12, 15)};
        } else if constexpr (W == 4) {
            // x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3
            return {__builtin_shufflevector(__builtin_shufflevector(a, b, 0, 3, 6, 0), c, 0, 1, 2, 5),
                    __builtin_shufflevector(__builtin_shufflevector(a, b, 1, 4, 7, 0), c, 0, 1, 2, 6),
                    __builtin_shufflevector(__builtin_shufflevector(a, b, 2, 5, 0, 0), c, 0, 1, 4, 7)};
        } else {
            // x0 y0 | z0 x1 | y1 z1
            return {__builtin_shufflevector(a, b, 0, 3), __builtin_shufflevector(a, c, 1, 2),
                    __builtin_shufflevector(b, c, 0, 3)};
        }
    }
    // The 3-vectors a[idx[0]] ... a[idx[W - 1]]; where `line` says the numbers
    // follow one another, loaded as one run of memory.
    template <typename I>
    QUAD_INLINE static V3 gather(const Vec3* a, const I* idx, bool rows, bool line) {
        if (line) return load_interleaved(&a[idx[0]].x);
        return gather(a, idx, rows);
    }

    // The vertices of a class that update one at a time.
    template <typename Update, typename View>
    QUAD_INLINE static void each_alone(const LaneClass& lane_class, const View& view, Update update) {
        const std::int64_t* at = lane_class.alone.data();
        const std::int64_t* end = at + lane_class.alone.size();
        while (at != end) {
            update(at[0], at + 2, at[1], view);
            at += 2 + at[1];
        }
    }

    // One step of a sweep (see `SweepStep`): a stretch of a class's groups, or
    // its vertices that update alone.
    QUAD_INLINE static void positions(const LaneClass& lane_class, const SweepStep& step, const PositionView& view,
                                      PairingCache cache, std::vector<double>& scratch) {
        if (step.alone) {
            each_alone(lane_class, view, update_position_alone);
        } else if (lane_class.wide.empty()) {
            const std::int32_t* groups = lane_class.narrow.data();
            positions(groups + step.begin, groups + step.end, groups + lane_class.narrow.size(), view, cache, scratch);
        } else {
            const std::int64_t* groups = lane_class.wide.data();
            positions(groups + step.begin, groups + step.end, groups + lane_class.wide.size(), view, cache, scratch);
        }
    }

    QUAD_INLINE static void orientation(const LaneClass& lane_class, const SweepStep& step, const OrientationView& view,
                                        std::vector<double>& scratch) {
        if (step.alone) {
            each_alone(lane_class, view, update_orientation_alone);
        } else if (lane_class.wide.empty()) {
            orientation(lane_class.narrow.data() + step.begin, lane_class.narrow.data() + step.end, view, scratch);
        } else {
            orientation(lane_class.wide.data() + step.begin, lane_class.wide.data() + step.end, view, scratch);
        }
    }

    template <typename I>
    QUAD_INLINE static void positions(const I* begin, const I* end, const I* class_end, const PositionView& view,
                                      PairingCache cache, std::vector<double>& scratch) {
        if (view.spacing == nullptr) {
            positions<I, true>(begin, end, class_end, view, cache, scratch);
        } else {
            positions<I, false>(begin, end, class_end, view, cache, scratch);
        }
    }

    // The middle points of a group's neighbour entries into their slots, for
    // a rounding in doubt where the sweep reads their frame coordinates from
    // the cache.
    template <typename I>
    __attribute__((noinline)) static void make_middles(const Group<I>& group, const PositionView& view, const V3& pv,
                                                       const V3& nv, double* slots, std::size_t per_neighbour) {
        for (std::int64_t k = 0; k < group.most(); ++k) {
            const I* w = group.w(k);
            const V3 m =
                middle_point(pv, nv, gather(view.positions, w, group.rows()), gather(view.normals, w, group.rows()));
            store3(slots + static_cast<std::size_t>(k) * per_neighbour, m);
        }
    }

    // `frame_reach` in fewer instructions where AVX-512 has them: vrangepd
    // takes the larger magnitude of two lanes in one, where abs, comparisons
    // and a blend took four. It drops a NaN beside a number, which `frame_reach`
    // keeps; no answer depends on that, as a NaN in o or t makes NaN frame
    // coordinates of every point (see `frame` and `origin`), whose lanes are
    // then in doubt whatever the reach.
    QUAD_INLINE static D largest_magnitude(const V3& o, const V3& t) {
#if defined(__AVX512DQ__)
        if constexpr (W == 8) {
            return larger_magnitude(larger_magnitude(larger_magnitude(splat(1.0), o.x), larger_magnitude(o.y, o.z)),
                                    larger_magnitude(larger_magnitude(t.x, t.y), t.z));
        }
#endif
        return frame_reach(o, t);
    }
    // A set of lanes, as a mask register where AVX-512 has them.
    using Live = Settled;
    // The lanes whose count is above k.
    QUAD_INLINE static Live lanes_above(const M& counts, std::int64_t k) {
#if defined(__AVX512DQ__)
        if constexpr (W == 8) return _mm512_cmplt_epi64_mask((__m512i)splat_mask(k), (__m512i)counts);
#endif
        if constexpr (std::is_same_v<Live, M>) return (M)(splat_mask(k) < counts);
    }
    // a + d in the lanes of `live`, a in the others: one masked addition a
    // coordinate where AVX-512 has them, where an addition and a blend took two.
    QUAD_INLINE static V3 added_where(const Live& live, const V3& a, const V3& d) {
#if defined(__AVX512DQ__)
        if constexpr (W == 8) {
            auto add = [&](const D& x, const D& y) { return (D)_mm512_mask_add_pd(x, live, x, y); };
            return {add(a.x, d.x), add(a.y, d.y), add(a.z, d.z)};
        }
#endif
        if constexpr (std::is_same_v<Live, M>) return select(live, V3{a.x + d.x, a.y + d.y, a.z + d.z}, a);
    }

    // `gather` into three vectors at `out`, stored on each way of loading
    // them: held until the end, or as one value of the several ways, they
    // went through the stack on their way there.
    template <typename I>
    QUAD_INLINE static void store_gathered(double* out, const Vec3* a, const I* idx, bool rows, bool line) {
        if (line) {
            store3(out, load_interleaved(&a[idx[0]].x));
            return;
        }
        if constexpr (W == 4 || W == 8) {
            if (rows) {
                store3(out, gather_rows(a, idx));
                return;
            }
        }
        store3(out, gather(a, idx));
    }

    // 1 / k for every count k of neighbours a group's lanes may have: the
    // same values the divisions give, read where each group divided.
    struct Reciprocals {
        double of[max_lane_degree + 1];
    };
    QUAD_INLINE static const Reciprocals& reciprocals() {
        static constexpr Reciprocals table = [] {
            Reciprocals r{};
            for (std::int64_t k = 1; k <= max_lane_degree; ++k) r.of[k] = 1.0 / static_cast<double>(k);
            return r;
        }();
        return table;
    }

    // With `uniform` the scale's one value is every vertex's spacing, and every
    // edge's spacing and its reciprocal stay in registers instead of in each
    // neighbour's working values.
    template <typename I, bool uniform>
    QUAD_INLINE static void positions(const I* begin, const I* end, const I* class_end, const PositionView& given,
                                      PairingCache cache, std::vector<double>& scratch) {
        // The view as a value of this call: read through the reference, its
        // lists' addresses were loaded again after every store to the slots,
        // which the compiler could not tell from the view.
        const PositionView view = given;
        // middle point, paired direction, its axis, spacing, neighbour value, a_k,
        // the spacing's reciprocal, the middle point's frame coordinates
        constexpr std::size_t per_neighbour = 19 * W;
        // Where the scale's one value holds everywhere, so do its reciprocals.
        const Spacing scale_spacing = spacing(splat(view.scale));
        const Spacing scale_edge_spacing = spacing((splat(view.scale) + splat(view.scale)) * 0.5);
        auto slot_spacing = [&](const double* slot) {
            return uniform ? scale_edge_spacing : Spacing{load(slot + 9 * W), load(slot + 16 * W)};
        };
        // Where the cache holds the frame coordinates, the positions are not read.
        const bool frames_kept = cache.frames != nullptr;
        const bool frames_ready = cache.filled && frames_kept;
        // The lists whose rows the scattered levels' walk requests: a
        // vertex's own rows of all four, its neighbours' of the first three
        // where the frame coordinates are kept, else of all four.
        const Vec3* const lists[] = {view.normals, view.orientation, view.field, view.positions};
        const int list_count = frames_ready ? 3 : 4;
        const I* later = nullptr;
        Walk<I> walk(begin, end);
        walk.reach = class_end;
        Group<I> group;
        while (!view.lines    ? walk.next_spread(group, later, lists, list_count)
               : frames_ready ? walk.next_outer(group, view.normals, view.orientation, view.field)
                              : walk.next_outer(group, view.positions, view.normals, view.orientation, view.field)) {
            // A vertex without neighbours keeps its value; where a group has
            // some, they ride along in their lanes and are not written.
            const std::int64_t most = group.most();
            // On a level this small the rows stay in the caches from sweep to
            // sweep, and requesting them ahead cost more than it saved.
            constexpr std::int64_t cached_level = 1 << 16;
            const std::int64_t later_rows = later != nullptr && view.count >= cached_level ? later[1] : 0;
            if (most == 0) {
                Walk<I>::request_rows(later, 0, later_rows, lists, list_count);
                continue;
            }
            // The kept frame coordinates of the group two ahead, whose rows
            // are requested below: the stream of them crosses a page every
            // few groups, where the processor's own requests stop.
            if (frames_ready && later != nullptr) {
                const double* from = cache.frames + static_cast<std::size_t>(most + walk.at[1]) * 2 * W;
                request_lines(from, from + static_cast<std::size_t>(later_rows) * 2 * W);
            }
            const int lanes = group.lanes();
            const I *v = group.v(), *deg = group.deg();
            const bool rows = group.rows();
            const bool ragged = group.ragged();
            double* const slots = whole_lines(scratch, static_cast<std::size_t>(most) * per_neighbour);
            const bool line = consecutive(v);
            const V3 pv = gather(view.positions, v, rows, line), nv = gather(view.normals, v, rows, line),
                     ov = gather(view.orientation, v, rows, line);
            const V3 tv = cross(nv, ov);
            const D reach = largest_magnitude(ov, tv);
            const V3 xv = gather(view.field, v, rows, line);
            const D sv = view.spacing != nullptr ? gather(view.spacing, v) : splat(view.scale);
            const Spacing own_spacing = view.spacing != nullptr ? spacing(sv) : scale_spacing;
            // Where every lane has the group's count, one reciprocal serves them
            // all, the same bits the lanes' own divisions give.
            D inv;
            if (ragged) {
                inv = 1.0 / __builtin_convertvector(lanes_of(deg), D);
            } else {
                inv = splat(reciprocals().of[most]);
            }
            // The frame coordinates of a class the cache keeps are read where it
            // keeps them, and written there in the sweep that fills it.
            double* const frames = frames_kept ? cache.frames : slots + 17 * W;
            const std::size_t frame_step = frames_kept ? 2 * W : per_neighbour;
            // The middle points are made where the frame coordinates are, and
            // otherwise only for a rounding in doubt.
            bool middles_made = !frames_ready;

            // Neighbour k's working values into its slot.
            // With `steady` the cache holds both the pairings and the frame
            // coordinates, known before the loop instead of tested in it.
            auto prepare = [&](std::int64_t k, auto steady) QUAD_INLINE_LAMBDA {
                const bool ready = decltype(steady)::value || frames_ready;
                const bool paired = decltype(steady)::value || cache.filled;
                if (k < later_rows) Walk<I>::request_rows(later, k, k + 1, lists, list_count);
                const I* w = group.w(k);
                // On the finest level the lanes' k-th neighbours mostly follow
                // one another too, and their rows are then loaded as a whole.
                const bool line = view.lines && consecutive(w);
                // Every row of the neighbour is loaded before anything is
                // stored, so that the stores do not make the lanes' addresses
                // be worked out again.
                const V3 nw = gather(view.normals, w, rows, line), ow = gather(view.orientation, w, rows, line);
                double* slot = slots + static_cast<std::size_t>(k) * per_neighbour;
                store_gathered(slot + 10 * W, view.field, w, rows, line);
                const V3 tw = cross(nw, ow);
                const Spacing edge = uniform ? scale_edge_spacing : spacing((sv + gather(view.spacing, w)) * 0.5);
                if (!ready) {
                    const V3 pw = gather(view.positions, w, rows, line);
                    const V3 m = middle_point(pv, nv, pw, nw);
                    store3(slot, m);
                    const Frame f = frame(m, ov, tv, reach, edge.inverse);
                    double* const at = frames + static_cast<std::size_t>(k) * frame_step;
                    store(at, f.i);
                    store(at + W, f.j);
                }
                V3 r;
                if (paired) {
                    r = negated_where(cache.codes[2 * k + 1], select(cache.codes[2 * k], tw, ow));
                } else {
                    // The paired direction: the first of largest magnitude of o.o, o.t, t.o, t.t.
                    const D c0 = dot(ov, ow), c1 = dot(ov, tw), c2 = dot(tv, ow), c3 = dot(tv, tw);
#if defined(__AVX512DQ__)
                    if constexpr (W == 8) {
                        // In mask registers throughout, which are the bits the
                        // cache keeps: from vectors of lanes they took ten
                        // instructions each.
                        auto larger = [&](const D& c, const D& best) QUAD_INLINE_LAMBDA {
                            return _mm512_cmp_pd_mask(abs(c), abs(best), _CMP_GT_OQ);
                        };
                        D best = c0;
                        __mmask8 m = larger(c1, best);
                        best = _mm512_mask_blend_pd(m, best, c1);
                        __mmask8 use_t = m;
                        m = larger(c2, best);
                        best = _mm512_mask_blend_pd(m, best, c2);
                        use_t &= static_cast<__mmask8>(~m);
                        m = larger(c3, best);
                        best = _mm512_mask_blend_pd(m, best, c3);
                        use_t |= m;
                        const __mmask8 negative = _mm512_cmp_pd_mask(best, _mm512_setzero_pd(), _CMP_LT_OQ);
                        if (cache.codes != nullptr) {
                            cache.codes[2 * k] = use_t;
                            cache.codes[2 * k + 1] = negative;
                        }
                        r = negated_where(negative, select(use_t, tw, ow));
                    } else
#endif
                    {
                        M use_t, negative;
                        D best = c0;
                        use_t = splat_mask(0);
                        M m = (M)(abs(c1) > abs(best));
                        best = select(m, c1, best);
                        use_t = use_t | m;
                        m = (M)(abs(c2) > abs(best));
                        best = select(m, c2, best);
                        use_t = use_t & ~m;
                        m = (M)(abs(c3) > abs(best));
                        best = select(m, c3, best);
                        use_t = use_t | m;
                        negative = (M)(best < 0.0);
                        if (cache.codes != nullptr) {
                            cache.codes[2 * k] = bits_of(use_t);
                            cache.codes[2 * k + 1] = bits_of(negative);
                        }
                        r = negated_where(negative, select(use_t, tw, ow));
                    }
                }

                store3(slot + 3 * W, r);
                store3(slot + 6 * W, cross(nw, r));
                if constexpr (!uniform) {
                    store(slot + 9 * W, edge.s);
                    store(slot + 16 * W, edge.inverse);
                }
            };

            // The lattice points a_k nearest the first `count` middle points
            // from y, into their slots: estimated from the frame coordinates,
            // and where a lane is in doubt, rounded again from the middle points
            // dividing in every lane.
            auto place = [&](const V3& y, std::int64_t count) QUAD_INLINE_LAMBDA {
                const Origin from = origin(y, ov, tv, reach);
                Settled ok = every_lane_settled();
                if constexpr (uniform) {
                    const Spacing& sp = scale_edge_spacing;
                    ok = within(ok, from, sp.inverse);
                    if (all_settled(ok)) {
                        const D y_i = from.at.i * sp.inverse, y_j = from.at.j * sp.inverse;
                        for (std::int64_t k = 0; k < count; ++k) {
                            double* slot = slots + static_cast<std::size_t>(k) * per_neighbour;
                            const double* at = frames + static_cast<std::size_t>(k) * frame_step;
                            store3(slot + 13 * W, lattice(y, y_i, y_j, {load(at), load(at + W)}, ov, tv, sp.s, ok));
                        }
                    }
                } else {
                    for (std::int64_t k = 0; k < count; ++k) {
                        double* slot = slots + static_cast<std::size_t>(k) * per_neighbour;
                        const double* at = frames + static_cast<std::size_t>(k) * frame_step;
                        const Spacing sp = slot_spacing(slot);
                        ok = within(ok, from, sp.inverse);
                        store3(slot + 13 * W, lattice(y, from.at.i * sp.inverse, from.at.j * sp.inverse,
                                                      {load(at), load(at + W)}, ov, tv, sp.s, ok));
                    }
                }
                if (all_settled(ok)) return;
                if (!middles_made) {
                    // The caller's view: handing this call's copy to a
                    // function that is not inlined would take its address,
                    // and its lists would be loaded again after every store.
                    make_middles(group, given, pv, nv, slots, per_neighbour);
                    middles_made = true;
                }
                for (std::int64_t k = 0; k < count; ++k) {
                    double* slot = slots + static_cast<std::size_t>(k) * per_neighbour;
                    store3(slot + 13 * W, lattice_divided(y, ov, tv, load3(slot), slot_spacing(slot)));
                }
            };

            // The first estimate of y is a chain of dependent roundings that
            // needs only the first neighbour's values. The other neighbours'
            // are made after it in the code, so that the processor makes them
            // while the chain waits on its results, instead of starting the
            // chain once they are all made (3-4 % of the position sweeps).
            prepare(0, std::false_type{});
            const double* first = slots;
            const Spacing s0 = slot_spacing(first);
            place(xv, 1);
            const V3 a0 = load3(first + 13 * W);
            const V3 b0 = lattice(load3(first + 10 * W), load3(first + 3 * W), load3(first + 6 * W), a0, s0);
            V3 y = onto_plane(b0, pv, nv);
            if (frames_ready) {
                for (std::int64_t k = 1; k < most; ++k) prepare(k, std::true_type{});
            } else {
                for (std::int64_t k = 1; k < most; ++k) prepare(k, std::false_type{});
            }
            Walk<I>::request_rows(later, most, later_rows, lists, list_count);
            if (frames_kept) cache.frames += static_cast<std::size_t>(most) * 2 * W;
            if (cache.codes != nullptr) cache.codes += 2 * most;

            // The lanes of a ragged group that have a k-th neighbour, for both
            // passes.
            Live live[max_lane_degree];
            if (ragged) {
                const M counts = lanes_of(deg);
                for (std::int64_t k = 0; k < most; ++k) live[k] = lanes_above(counts, k);
            }
            for (int pass = 0; pass < 2; ++pass) {
                // All a_k first: they depend on y alone, so their chains of
                // rounding overlap instead of waiting on each b_k. Each loop's
                // roundings are tested once, at its end.
                place(y, most);
                auto sum_pairs = [&](auto lattice_k, auto some_lanes) QUAD_INLINE_LAMBDA {
                    V3 delta = {splat(0.0), splat(0.0), splat(0.0)};
                    for (std::int64_t k = 0; k < most; ++k) {
                        const double* slot = slots + static_cast<std::size_t>(k) * per_neighbour;
                        const V3 a = load3(slot + 13 * W);
                        // The scale's spacing by reference to the one copy:
                        // a copy per neighbour was stored to the stack each time.
                        V3 b;
                        if constexpr (uniform) {
                            b = lattice_k(load3(slot + 10 * W), load3(slot + 3 * W), load3(slot + 6 * W), a,
                                          scale_edge_spacing);
                        } else {
                            const Spacing s = slot_spacing(slot);
                            b = lattice_k(load3(slot + 10 * W), load3(slot + 3 * W), load3(slot + 6 * W), a, s);
                        }
                        const V3 d = {b.x - a.x, b.y - a.y, b.z - a.z};
                        if constexpr (decltype(some_lanes)::value) {
                            delta = added_where(live[k], delta, d);
                        } else {
                            delta = {delta.x + d.x, delta.y + d.y, delta.z + d.z};
                        }
                    }
                    return delta;
                };
                Settled ok = every_lane_settled();
                auto lattice_ok = [&](const V3& P, const V3& Dir, const V3& E, const V3& T, const Spacing& sp)
                                      QUAD_INLINE_LAMBDA { return lattice(P, Dir, E, T, sp, ok); };
                // A loop of its own for ragged groups: telling them apart at
                // every neighbour took two instructions.
                V3 delta = ragged ? sum_pairs(lattice_ok, std::true_type{}) : sum_pairs(lattice_ok, std::false_type{});
                if (!all_settled(ok)) {
                    delta = ragged ? sum_pairs(lattice_divided, std::true_type{})
                                   : sum_pairs(lattice_divided, std::false_type{});
                }
                y = {y.x + delta.x * inv, y.y + delta.y * inv, y.z + delta.z * inv};
                y = onto_plane(y, pv, nv);
            }

            const V3 z = lattice(y, ov, tv, pv, own_spacing);
            if (!view.constrained) {
                // Every vertex is free: its value is z as it stands.
                if (line && (!ragged || all((M)(lanes_of(deg) != 0)))) {
                    store_interleaved(&view.field[v[0]].x, z);
                    continue;
                }
                for (int l = 0; l < lanes; ++l) {
                    if (deg[l] != 0) view.field[v[l]] = Vec3{z.x[l], z.y[l], z.z[l]};
                }
                continue;
            }
            for (int l = 0; l < lanes; ++l) {
                if (deg[l] == 0) continue;
                view.field[v[l]] =
                    constrain_point(*view.level, static_cast<std::uint64_t>(v[l]), Vec3{z.x[l], z.y[l], z.z[l]});
            }
        }
    }

    // One group's update in the orientation sweeps, in the three steps that
    // `orientation` interleaves with another group's.
    template <typename I>
    struct Turning {
        const I* v;
        const I* deg;
        int lanes;
        std::int64_t most;
        bool ragged;
        bool line;  // the lanes' vertices follow one another
        double* slots;
        M counts;  // the lanes' neighbour counts
        V3 nv, r, guide, guide_turn;
        D h;

        static constexpr std::size_t per_neighbour = 6 * W;  // neighbour direction and its quarter turn

#if defined(__AVX512F__)
        // The directions and turns of the bearings b[w[0]] ... b[w[7]] as
        // the lanes of six vectors from `slot`, each bearing loaded as a row
        // of its direction and its turn's x and a pair of the turn's y and z:
        // twenty shuffles where a row of the direction and one of the turn
        // took twenty-two, and eight of them take their row from memory.
        QUAD_INLINE static void lay_out_bearings(double* slot, const Bearing* b, const I* w) {
            // Each bearing's place as its number times the bearing's size by
            // one multiplication: the size is hidden from the compiler, which
            // otherwise makes it two instructions, a lea and a shift, on the
            // ports the vector instructions need.
            std::ptrdiff_t size = sizeof(Bearing);
            asm("" : "+r"(size));
            auto at = [&](int l) {
                return reinterpret_cast<const Bearing*>(reinterpret_cast<const char*>(b) +
                                                        static_cast<std::ptrdiff_t>(w[l]) * size);
            };
            auto row = [&](int l) { return _mm256_loadu_pd(&at(l)->direction.x); };
            auto pair = [&](int l) { return _mm_loadu_pd(&at(l)->turn.y); };
            auto rows = [&](int l) { return _mm512_insertf64x4(_mm512_castpd256_pd512(row(l)), row(l + 1), 1); };
            auto pairs = [&](int l) {
                const __m256d low = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(l)), pair(l + 1), 1);
                const __m256d high = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(l + 2)), pair(l + 3), 1);
                return _mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1);
            };
            const __m512d a0 = rows(0), a1 = rows(2), a2 = rows(4), a3 = rows(6);
            // lanes 0 2 0 2 | 1 3 1 3 of x z, then of y and the turn's x
            const __m512d xz_low = _mm512_unpacklo_pd(a0, a1), yt_low = _mm512_unpackhi_pd(a0, a1);
            const __m512d xz_high = _mm512_unpacklo_pd(a2, a3), yt_high = _mm512_unpackhi_pd(a2, a3);
            const __m512i first = _mm512_setr_epi64(0, 4, 1, 5, 8, 12, 9, 13);
            const __m512i second = _mm512_setr_epi64(2, 6, 3, 7, 10, 14, 11, 15);
            const __m512d p0 = pairs(0), p1 = pairs(4);
            const __m512i even = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
            const __m512i odd = _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15);
            _mm512_storeu_pd(slot, _mm512_permutex2var_pd(xz_low, first, xz_high));
            _mm512_storeu_pd(slot + W, _mm512_permutex2var_pd(yt_low, first, yt_high));
            _mm512_storeu_pd(slot + 2 * W, _mm512_permutex2var_pd(xz_low, second, xz_high));
            _mm512_storeu_pd(slot + 3 * W, _mm512_permutex2var_pd(yt_low, second, yt_high));
            _mm512_storeu_pd(slot + 4 * W, _mm512_permutex2var_pd(p0, even, p1));
            _mm512_storeu_pd(slot + 5 * W, _mm512_permutex2var_pd(p0, odd, p1));
        }
#endif
        // The reference, and the neighbours' directions and turns laid out for the passes.
        QUAD_INLINE Turning(const Group<I>& group, const OrientationView& view, double* slots_)
            : v(group.v()),
              deg(group.deg()),
              lanes(group.lanes()),
              most(group.most()),
              ragged(group.ragged()),
              line(consecutive(group.v())),
              slots(slots_) {
            const bool rows = group.rows();
            counts = lanes_of(deg);
            nv = gather(view.normals, v, rows, line);
            // The first neighbour is laid out first and its normalisation, a
            // chain a square root and a division deep, starts at once; after
            // the whole layout it could start only once all of that had been
            // issued.
            if (most > 0) lay_out(view, group, 0);
            // The first neighbour's direction in the tangent plane; a lane
            // without neighbours, or where that is degenerate, starts from its
            // own direction.
            const V3 q = tangent(most > 0 ? load3(slots) : gather(view.field, group.w(0), false), nv);
            D len, inverse;
            length_and_inverse(dot(q, q), len, inverse);
            const M usable = (M)(len > degenerate_length) & (M)(counts > 0);
            r = scaled(q, inverse);
            if (!all(usable)) r = select(usable, r, gather(view.field, v, false));
            for (std::int64_t k = 1; k < most; ++k) lay_out(view, group, k);
            guide = V3{};
            guide_turn = V3{};
            h = D{};
            if (view.curvature_weight > 0) {
                guide = gather(view.curvature_dirs, v, rows, line);
                guide_turn = cross(nv, guide);
                // max(1, count), as std::max takes it
                const D count = __builtin_convertvector(counts, D);
                const D G = select((M)(1.0 < count), count, splat(1.0));
                const D strength = line ? load(view.curvature_strengths + v[0]) : gather(view.curvature_strengths, v);
                h = G * (view.curvature_weight * strength);
            }
        }

        // The direction and turn of neighbour k of each lane, into its slot.
        QUAD_INLINE void lay_out(const OrientationView& view, const Group<I>& group, std::int64_t k) {
            const I* w = group.w(k);
            double* slot = slots + static_cast<std::size_t>(k) * per_neighbour;
#if defined(__AVX512F__)
            if constexpr (W == 8) {
                lay_out_bearings(slot, view.field, w);
                return;
            }
#endif
            // Both rows of a lane are loaded before anything is stored, so
            // that they share the one address.
            const V3 direction = gather(view.field, w, false);
            const V3 turn = gather(view.field, w, true);
            store3(slot, direction);
            store3(slot + 3 * W, turn);
        }

        QUAD_INLINE void pass(const OrientationView& view) {
            V3 s = {splat(0.0), splat(0.0), splat(0.0)};
#if defined(__AVX512F__)
            if constexpr (W == 8) {
                const double* slot = slots;
                if (ragged) {
                    const __m512i count = (__m512i)counts;
                    for (std::int64_t k = 0; k < most; ++k, slot += per_neighbour) {
                        const __mmask8 lanes_on = _mm512_cmpgt_epi64_mask(count, _mm512_set1_epi64(k));
                        add_match(s, r, load3(slot), load3(slot + 3 * W), lanes_on);
                    }
                } else {
                    for (std::int64_t k = 0; k < most; ++k, slot += per_neighbour)
                        add_match(s, r, load3(slot), load3(slot + 3 * W), 0xff);
                }
                finish(view, s);
                return;
            }
#endif
            for (std::int64_t k = 0; k < most; ++k) {
                const double* slot = slots + static_cast<std::size_t>(k) * per_neighbour;
                const V3 mt = match(r, load3(slot), load3(slot + 3 * W));
                const V3 sum = {s.x + mt.x, s.y + mt.y, s.z + mt.z};
                s = ragged ? select((M)(splat_mask(k) < counts), sum, s) : sum;
            }
            finish(view, s);
        }
        // The pass after its sum over the neighbours.
        QUAD_INLINE void finish(const OrientationView& view, V3 s) {
            if (view.curvature_weight > 0) {
                const V3 mk = match(r, guide, guide_turn);
                s = {s.x + h * mk.x, s.y + h * mk.y, s.z + h * mk.z};
            }
            s = tangent(s, nv);
            D len, inverse;
            length_and_inverse(dot(s, s), len, inverse);
            r = select((M)(len > degenerate_length), scaled(s, inverse), r);
        }
        // sqrt(squared) and 1 / sqrt(squared), a square root and a division
        // each lane. The divider takes 256 bits at a time: a 512-bit square
        // root or division is two passes through it, one after the other, so
        // with 8 lanes each half goes through as a 256-bit operation of its
        // own and the second half's square root overlaps the first half's
        // division.
        QUAD_INLINE static void length_and_inverse(const D& squared, D& len, D& inverse) {
#if defined(__AVX512F__)
            if constexpr (W == 8) {
                const __m256d one = _mm256_set1_pd(1.0);
                const __m256d low = _mm256_sqrt_pd(_mm512_castpd512_pd256(squared));
                const __m256d high = _mm256_sqrt_pd(_mm512_extractf64x4_pd(squared, 1));
                const __m256d low_inverse = _mm256_div_pd(one, low), high_inverse = _mm256_div_pd(one, high);
                len = _mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1);
                inverse = _mm512_insertf64x4(_mm512_castpd256_pd512(low_inverse), high_inverse, 1);
                return;
            }
#endif
            len = sqrt(squared);
            inverse = 1.0 / len;
        }

#if defined(__AVX512F__)
        // The bearings of 8 vertices that follow one another, each lane's
        // direction r and turn t, as the 48 values they fill from `out`: six
        // stores of 8 values where a row of 4 and a pair for each lane took
        // sixteen, with fewer shuffles too. The pairs x y, z tx and ty tz of
        // the even lanes and of the odd ones are gathered four to a vector,
        // those of lanes 0 to 3 in the low halves and of lanes 4 to 7 in the
        // high halves; each store takes two halves.
        QUAD_INLINE static void store_bearings(double* out, const V3& r, const V3& t) {
            const __m512d xy_even = _mm512_unpacklo_pd(r.x, r.y), xy_odd = _mm512_unpackhi_pd(r.x, r.y);
            const __m512d zt_even = _mm512_unpacklo_pd(r.z, t.x), zt_odd = _mm512_unpackhi_pd(r.z, t.x);
            const __m512d yz_even = _mm512_unpacklo_pd(t.y, t.z), yz_odd = _mm512_unpackhi_pd(t.y, t.z);
            // pairs 0 and 2 of a and of b, or 1 and 3
            const __m512i outer = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13);
            const __m512i inner = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
            const __m512d p0 = _mm512_permutex2var_pd(xy_even, outer, zt_even);
            const __m512d q0 = _mm512_permutex2var_pd(yz_even, outer, xy_odd);
            const __m512d p1 = _mm512_permutex2var_pd(zt_odd, outer, yz_odd);
            const __m512d q1 = _mm512_permutex2var_pd(xy_even, inner, zt_even);
            const __m512d p2 = _mm512_permutex2var_pd(yz_even, inner, xy_odd);
            const __m512d q2 = _mm512_permutex2var_pd(zt_odd, inner, yz_odd);
            constexpr int low = 0x44, high = 0xee;  // pairs 0 1 of p and of q, or 2 3
            _mm512_storeu_pd(out, _mm512_shuffle_f64x2(p0, q0, low));
            _mm512_storeu_pd(out + 8, _mm512_shuffle_f64x2(p1, q1, low));
            _mm512_storeu_pd(out + 16, _mm512_shuffle_f64x2(p2, q2, low));
            _mm512_storeu_pd(out + 24, _mm512_shuffle_f64x2(p0, q0, high));
            _mm512_storeu_pd(out + 32, _mm512_shuffle_f64x2(p1, q1, high));
            _mm512_storeu_pd(out + 40, _mm512_shuffle_f64x2(p2, q2, high));
        }
#endif
        // A constrained vertex keeps its constraint direction, which its
        // bearing holds from the level's start.
        QUAD_INLINE void store(const OrientationView& view) const {
            const V3 turn = cross(nv, r);
            if constexpr (W == 4 || W == 8) {
                // Mostly every lane is a vertex, none is constrained and the
                // vertices follow one another: then each lane's bearing lies
                // at a fixed step from the first, with nothing to check.
                const bool plain = lanes == W && view.constraint_types == nullptr && line;
                Bearing* const first = view.field + v[0];
#if defined(__AVX512F__)
                if constexpr (W == 8) {
                    if (plain) {
                        store_bearings(&first->direction.x, r, turn);
                        return;
                    }
                }
#endif
                // Each lane's bearing as a row of four values and a pair.
                using D4 = typename LaneTypes<4>::D;
                using D2 = typename LaneTypes<2>::D;
                const D xy_even = lane_pairs<0>(r.x, r.y);
                const D xy_odd = lane_pairs<1>(r.x, r.y);
                const D zt_even = lane_pairs<0>(r.z, turn.x);
                const D zt_odd = lane_pairs<1>(r.z, turn.x);
                const D yz_even = lane_pairs<0>(turn.y, turn.z);
                const D yz_odd = lane_pairs<1>(turn.y, turn.z);
                auto put = [&](int l, const D4& row, const D2& pair) {
                    if (!plain &&
                        (l >= lanes || (view.constraint_types != nullptr && view.constraint_types[v[l]] != 0)))
                        return;
                    Bearing& b = plain ? first[l] : view.field[v[l]];
                    std::memcpy(&b.direction, &row, sizeof row);
                    std::memcpy(&b.turn.y, &pair, sizeof pair);
                };
                put(0, __builtin_shufflevector(xy_even, zt_even, 0, 1, W, W + 1),
                    __builtin_shufflevector(yz_even, yz_even, 0, 1));
                put(1, __builtin_shufflevector(xy_odd, zt_odd, 0, 1, W, W + 1),
                    __builtin_shufflevector(yz_odd, yz_odd, 0, 1));
                put(2, __builtin_shufflevector(xy_even, zt_even, 2, 3, W + 2, W + 3),
                    __builtin_shufflevector(yz_even, yz_even, 2, 3));
                put(3, __builtin_shufflevector(xy_odd, zt_odd, 2, 3, W + 2, W + 3),
                    __builtin_shufflevector(yz_odd, yz_odd, 2, 3));
                if constexpr (W == 8) {
                    put(4, __builtin_shufflevector(xy_even, zt_even, 4, 5, 12, 13),
                        __builtin_shufflevector(yz_even, yz_even, 4, 5));
                    put(5, __builtin_shufflevector(xy_odd, zt_odd, 4, 5, 12, 13),
                        __builtin_shufflevector(yz_odd, yz_odd, 4, 5));
                    put(6, __builtin_shufflevector(xy_even, zt_even, 6, 7, 14, 15),
                        __builtin_shufflevector(yz_even, yz_even, 6, 7));
                    put(7, __builtin_shufflevector(xy_odd, zt_odd, 6, 7, 14, 15),
                        __builtin_shufflevector(yz_odd, yz_odd, 6, 7));
                }
            } else {
                for (int l = 0; l < lanes; ++l) {
                    if (view.constraint_types != nullptr && view.constraint_types[v[l]] != 0) continue;
                    view.field[v[l]] = {.direction = {r.x[l], r.y[l], r.z[l]},
                                        .turn = {turn.x[l], turn.y[l], turn.z[l]}};
                }
            }
        }
    };

    // `Walk::next` for the orientation sweeps, with the requests for the group
    // after made in a call of their own: inlined, their unrolled rows took a
    // tenth of the sweeps' time even where every value was in the caches.
    template <typename I>
    QUAD_INLINE static bool next_turning(Walk<I>& walk, Group<I>& g, const Bearing* field) {
        if (walk.at == walk.end) return false;
        g.at = walk.at;
        walk.at += group::size(W, walk.at[1]);
        if (walk.at != walk.end) request_bearings(walk, field);
        return true;
    }
    template <typename I>
    __attribute__((noinline)) static void request_bearings(const Walk<I>& walk, const Bearing* field) {
        walk.request(field);
    }

    // The groups are updated two at a time: each update is one long chain of
    // square roots and divisions, three of them deep, and two independent
    // chains side by side keep the divider busy where one left it waiting.
    // The first group's first pass comes before the second group is laid
    // out, so that its chain runs beside that layout rather than after it.
    // The groups of a class are independent, so this changes no bit.
    template <typename I>
    QUAD_INLINE static void orientation(const I* begin, const I* end, const OrientationView& given,
                                        std::vector<double>& scratch) {
        // The view as a value of this call: read through the reference, its
        // lists' addresses and the curvature weight were loaded again after
        // every store to the slots, which the compiler could not tell from
        // the view.
        const OrientationView view = given;
        constexpr std::size_t room = static_cast<std::size_t>(max_lane_degree) * Turning<I>::per_neighbour;
        double* const slots = whole_lines(scratch, 2 * room);
        Walk<I> walk(begin, end);
        Group<I> first, second;
        while (next_turning(walk, first, view.field)) {
            Turning<I> a(first, view, slots);
            if (next_turning(walk, second, view.field)) {
                a.pass(view);
                Turning<I> b(second, view, slots + room);
                b.pass(view);
                a.pass(view);
                b.pass(view);
                a.store(view);
                b.store(view);
            } else {
                for (int pass = 0; pass < 2; ++pass) a.pass(view);
                a.store(view);
            }
        }
    }
};

Vec3 lattice_point(const Vec3& origin, const Vec3& direction, const Vec3& normal, const Vec3& target, double spacing) {
    return detail::lattice_round(origin, direction, normal, target, spacing);
}

Vec3 middle(const Vec3& pa, const Vec3& na, const Vec3& pb, const Vec3& nb) {
    return detail::middle_point(pa, na, pb, nb);
}

Vec3 matched(const Vec3& reference, const Vec3& direction, const Vec3& normal) {
    return detail::match_to(reference, direction, normal);
}

}  // namespace

}  // namespace quad
