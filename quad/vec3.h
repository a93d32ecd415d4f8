// The 3-vector arithmetic every part of kelda-quad shares, and the guards that
// keep it exact: the answer is defined to the last bit, so each expression is
// written in the order its operations happen, and the module refuses to build
// where the compiler could fuse, reorder or widen them.
//
// The helpers have internal linkage: the AVX-512 kernel file includes them too,
// compiled for another instruction set, and no copy may leak into another file.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "field.h"

#if defined(__FAST_MATH__)
#error "kelda-quad must not be built with fast-math"
#endif
#if FLT_EVAL_METHOD != 0
#error "kelda-quad needs binary64 arithmetic without wider intermediates"
#endif
static_assert(std::numeric_limits<double>::is_iec559, "kelda-quad needs IEEE 754 binary64");

namespace quad {
namespace {

// The lower bound of every area or length used as a divisor.
constexpr double area_floor = 1e-300;

inline double lift(double x) { return std::max(x, area_floor); }

// A direction not longer than this counts as degenerate.
constexpr double degenerate_length = 1e-12;

inline double dot(const Vec3& a, const Vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

inline Vec3 scaled(const Vec3& a, double k) { return {a.x * k, a.y * k, a.z * k}; }

inline Vec3 negated(const Vec3& a) { return {-a.x, -a.y, -a.z}; }

// The projection of q onto the tangent plane through p with normal n.
inline Vec3 onto_plane(const Vec3& q, const Vec3& p, const Vec3& n) {
    double d = ((q.x - p.x) * n.x + (q.y - p.y) * n.y) + (q.z - p.z) * n.z;
    return {q.x - d * n.x, q.y - d * n.y, q.z - d * n.z};
}

// v - (v.n) n with n as stored: a true projection only for unit normals.
inline Vec3 tangent(const Vec3& v, const Vec3& n) {
    double d = dot(v, n);
    return {v.x - d * n.x, v.y - d * n.y, v.z - d * n.z};
}

}  // namespace
}  // namespace quad
