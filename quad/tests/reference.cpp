// A plain transcription of the two field solvers, kept as the reference that
// the optimised solvers in field.cpp must match bit for bit.
#include "reference.h"

#include <algorithm>
#include <cmath>

namespace quadref {
namespace {

using quad::Colour;
using quad::Level;
using quad::Rng;
using quad::Vec3;

constexpr double area_floor = 1e-300;
constexpr double degenerate_length = 1e-12;

double dot(const Vec3& a, const Vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

Vec3 scaled(const Vec3& a, double k) { return {a.x * k, a.y * k, a.z * k}; }

Vec3 negated(const Vec3& a) { return {-a.x, -a.y, -a.z}; }

// v - (v.n) n with n as stored: a true projection only for unit normals.
Vec3 tangent(const Vec3& v, const Vec3& n) {
    double d = dot(v, n);
    return {v.x - d * n.x, v.y - d * n.y, v.z - d * n.z};
}

Vec3 match_to(const Vec3& reference, const Vec3& direction, const Vec3& normal) {
    double a = dot(direction, reference);
    Vec3 c = cross(normal, direction);
    double b = dot(c, reference);
    if (std::fabs(b) > std::fabs(a)) return b < 0 ? negated(c) : c;
    return a < 0 ? negated(direction) : direction;
}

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

Vec3 constrain(const Level& level, std::uint64_t k, const Vec3& q) {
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

// The projection of q onto the tangent plane through p with normal n.
Vec3 onto_plane(const Vec3& q, const Vec3& p, const Vec3& n) {
    double d = ((q.x - p.x) * n.x + (q.y - p.y) * n.y) + (q.z - p.z) * n.z;
    return {q.x - d * n.x, q.y - d * n.y, q.z - d * n.z};
}

}  // namespace

std::vector<std::vector<Vec3>> solve_orientation(std::vector<Level>& levels, std::int32_t iterations,
                                                 double curvature_weight, std::uint64_t seed) {
    Rng rng(seed);
    const std::size_t count = levels.size();
    std::vector<std::vector<Vec3>> result(count);
    std::vector<Vec3> W;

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

        for (std::int32_t sweep = 0; sweep < iterations; ++sweep) {
            for (const Colour& colour : level.colours) {
                if (colour.neighbours.empty() || colour.vertices.empty()) continue;
                for (std::size_t idx = 0; idx < colour.vertices.size(); ++idx) {
                    const std::int64_t v = colour.vertices[idx];
                    const std::int64_t begin = colour.offsets[idx];
                    const std::int64_t end = colour.offsets[idx + 1];
                    const std::int64_t deg = end - begin;
                    const Vec3& Nv = level.normals[v];

                    Vec3 r = W[v];
                    if (deg > 0) {
                        Vec3 q = tangent(W[colour.neighbours[begin]], Nv);
                        double len = length(q);
                        if (len > degenerate_length) r = scaled(q, 1.0 / len);
                    }
                    for (int pass = 0; pass < 2; ++pass) {
                        Vec3 s{0.0, 0.0, 0.0};
                        for (std::int64_t e = begin; e < end; ++e) {
                            const std::int64_t w = colour.neighbours[e];
                            Vec3 mt = match_to(r, W[w], level.normals[w]);
                            s = {s.x + mt.x, s.y + mt.y, s.z + mt.z};
                        }
                        if (curvature_weight > 0) {
                            double G = std::max(1.0, static_cast<double>(deg));
                            double h = G * (curvature_weight * level.curvature_strengths[v]);
                            Vec3 mk = match_to(r, level.curvature_dirs[v], Nv);
                            s = {s.x + h * mk.x, s.y + h * mk.y, s.z + h * mk.z};
                        }
                        s = tangent(s, Nv);
                        double len = length(s);
                        if (len > degenerate_length) r = scaled(s, 1.0 / len);
                    }
                    if (level.constraint_types[v] != 0) r = level.constraint_dirs[v];
                    W[v] = r;
                }
            }
        }
        result[k] = W;
    }
    return result;
}

std::vector<Vec3> solve_positions(std::vector<Level>& levels, const std::vector<std::vector<Vec3>>& fields,
                                  double scale, std::int32_t iterations, std::uint64_t seed) {
    const std::size_t count = levels.size();
    std::vector<Vec3> current;
    std::vector<Vec3> coarse_field;
    Rng rng(seed + 7919);

    for (std::size_t li = count; li-- > 0;) {
        const Level& level = levels[li];
        const std::vector<Vec3>& orient = fields[li];
        const std::size_t n = level.positions.size();
        const auto& P = level.positions;
        const auto& N = level.normals;

        if (li == count - 1) {
            current.assign(n, Vec3{0.0, 0.0, 0.0});
            double h = scale * 0.5;
            for (std::size_t v = 0; v < n; ++v) {
                double ux = rng.uniform();
                double uy = rng.uniform();
                double uz = rng.uniform();
                Vec3 j{P[v].x + (ux - 0.5) * h, P[v].y + (uy - 0.5) * h, P[v].z + (uz - 0.5) * h};
                current[v] = onto_plane(j, P[v], N[v]);
            }
        } else {
            current.assign(n, Vec3{0.0, 0.0, 0.0});
            for (std::size_t v = 0; v < n; ++v) current[v] = onto_plane(coarse_field[level.parents[v]], P[v], N[v]);
        }
        for (std::size_t v = 0; v < n; ++v) current[v] = constrain(level, v, current[v]);

        const bool per_vertex = !level.vertex_spacing.empty();
        auto spacing = [&](std::int64_t v) { return per_vertex ? level.vertex_spacing[v] : scale; };

        std::vector<Vec3> paired;
        std::vector<double> edge_spacing;
        for (std::int32_t sweep = 0; sweep < iterations; ++sweep) {
            for (const Colour& colour : level.colours) {
                if (colour.neighbours.empty()) continue;
                for (std::size_t idx = 0; idx < colour.vertices.size(); ++idx) {
                    const std::int64_t begin = colour.offsets[idx];
                    const std::int64_t end = colour.offsets[idx + 1];
                    if (begin == end) continue;
                    const std::int64_t v = colour.vertices[idx];
                    const std::size_t D = static_cast<std::size_t>(end - begin);
                    const Vec3& pv = P[v];
                    const Vec3& nv = N[v];
                    const Vec3& ov = orient[v];
                    const Vec3 tv = cross(nv, ov);
                    const double sv = spacing(v);

                    paired.resize(D);
                    edge_spacing.resize(D);
                    for (std::size_t k = 0; k < D; ++k) {
                        const std::int64_t w = colour.neighbours[begin + k];
                        const Vec3& ow = orient[w];
                        const Vec3 tw = cross(N[w], ow);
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

                    const std::int64_t w0 = colour.neighbours[begin];
                    Vec3 m = middle_point(pv, nv, P[w0], N[w0]);
                    Vec3 a = lattice_round(current[v], ov, nv, m, edge_spacing[0]);
                    Vec3 b = lattice_round(current[w0], paired[0], N[w0], a, edge_spacing[0]);
                    Vec3 y = onto_plane(b, pv, nv);

                    const double inv = 1.0 / static_cast<double>(D);
                    for (int pass = 0; pass < 2; ++pass) {
                        Vec3 delta{0.0, 0.0, 0.0};
                        for (std::size_t k = 0; k < D; ++k) {
                            const std::int64_t w = colour.neighbours[begin + k];
                            Vec3 mk = middle_point(pv, nv, P[w], N[w]);
                            Vec3 ak = lattice_round(y, ov, nv, mk, edge_spacing[k]);
                            Vec3 bk = lattice_round(current[w], paired[k], N[w], ak, edge_spacing[k]);
                            delta = {delta.x + (bk.x - ak.x), delta.y + (bk.y - ak.y), delta.z + (bk.z - ak.z)};
                        }
                        y = {y.x + delta.x * inv, y.y + delta.y * inv, y.z + delta.z * inv};
                        y = onto_plane(y, pv, nv);
                    }

                    Vec3 z = lattice_round(y, ov, nv, pv, sv);
                    current[v] = constrain(level, static_cast<std::uint64_t>(v), z);
                }
            }
        }
        coarse_field = current;
    }
    return current;
}

}  // namespace quadref
