// A plain transcription of the level hierarchy and the two field solvers,
// written from the rules with no regard for speed. The tool's optimised code
// must match it bit for bit (golden_test.cpp), and the benchmark runs it as the
// baseline the tool's speed is measured against (bench/bench.cpp).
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

void colour_level(Level& level) {
    const std::size_t n = level.positions.size();
    std::vector<std::int64_t> degree(n + 1, 0);
    for (const auto& [a, b] : level.edges) {
        degree[static_cast<std::size_t>(a) + 1] += 1;
        degree[static_cast<std::size_t>(b) + 1] += 1;
    }
    std::vector<std::int64_t> start(n + 1, 0);
    for (std::size_t v = 0; v < n; ++v) start[v + 1] = start[v] + degree[v + 1];
    std::vector<std::int64_t> adjacency(static_cast<std::size_t>(start[n]), 0);
    std::vector<std::int64_t> cursor(start.begin(), start.end() - 1);
    for (const auto& [a, b] : level.edges) adjacency[static_cast<std::size_t>(cursor[a]++)] = b;
    for (const auto& [a, b] : level.edges) adjacency[static_cast<std::size_t>(cursor[b]++)] = a;

    std::vector<std::int64_t> colour(n, -1);
    std::vector<unsigned char> mask;
    std::int64_t k = 0;
    for (std::size_t v = 0; v < n; ++v) {
        mask.assign(static_cast<std::size_t>(k) + 1, 0);
        for (std::int64_t e = start[v]; e < start[v + 1]; ++e) {
            const std::int64_t c = colour[static_cast<std::size_t>(adjacency[static_cast<std::size_t>(e)])];
            if (c >= 0) mask[static_cast<std::size_t>(c)] = 1;
        }
        std::int64_t c = 0;
        while (mask[static_cast<std::size_t>(c)] != 0) ++c;
        colour[v] = c;
        k = std::max(k, c + 1);
    }

    level.colours.assign(static_cast<std::size_t>(k), Colour{});
    for (std::size_t v = 0; v < n; ++v) {
        Colour& K = level.colours[static_cast<std::size_t>(colour[v])];
        if (K.offsets.empty()) K.offsets.push_back(0);
        K.vertices.push_back(static_cast<std::int64_t>(v));
        for (std::int64_t e = start[v]; e < start[v + 1]; ++e) K.neighbours.push_back(adjacency[e]);
        K.offsets.push_back(static_cast<std::int64_t>(K.neighbours.size()));
    }
}

double lift(double x) { return std::max(x, area_floor); }

// NaN keys have no place of their own in either order; they go last, as in
// the tool.
bool before_descending(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a > b); }
bool before_ascending(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

Vec3 projected_unit(const Vec3& d, const Vec3& n, double& len) {
    Vec3 t = tangent(d, n);
    len = length(t);
    return len > degenerate_length ? scaled(t, 1.0 / len) : Vec3{0.0, 0.0, 0.0};
}

void coarsen(Level& fine, Level& coarse) {
    const std::size_t n = fine.positions.size();
    const std::size_t m = fine.edges.size();

    std::vector<double> score(m);
    for (std::size_t e = 0; e < m; ++e) {
        const auto [a, b] = fine.edges[e];
        const double Aa = fine.areas[a];
        const double Ab = fine.areas[b];
        const double r = std::max(Aa / lift(Ab), Ab / lift(Aa));
        score[e] = dot(fine.normals[a], fine.normals[b]) / r;
    }
    std::vector<std::uint64_t> edge_order(m);
    for (std::size_t e = 0; e < m; ++e) edge_order[e] = e;
    std::stable_sort(edge_order.begin(), edge_order.end(),
                     [&](std::uint64_t x, std::uint64_t y) { return before_descending(score[x], score[y]); });

    std::vector<std::int64_t> parent(n, -1);
    std::int64_t k = 0;
    for (const std::uint64_t e : edge_order) {
        const auto [a, b] = fine.edges[e];
        if (parent[a] == -1 && parent[b] == -1) {
            parent[a] = k;
            parent[b] = k;
            ++k;
        }
    }
    for (std::size_t v = 0; v < n; ++v) {
        if (parent[v] == -1) parent[v] = k++;
    }
    const std::size_t nc = static_cast<std::size_t>(k);

    coarse.areas.assign(nc, 0.0);
    coarse.positions.assign(nc, Vec3{0.0, 0.0, 0.0});
    coarse.normals.assign(nc, Vec3{0.0, 0.0, 0.0});
    for (std::size_t v = 0; v < n; ++v) {
        const std::size_t c = static_cast<std::size_t>(parent[v]);
        const double A = fine.areas[v];
        coarse.areas[c] += A;
        coarse.positions[c] = {coarse.positions[c].x + A * fine.positions[v].x,
                               coarse.positions[c].y + A * fine.positions[v].y,
                               coarse.positions[c].z + A * fine.positions[v].z};
        coarse.normals[c] = {coarse.normals[c].x + A * fine.normals[v].x, coarse.normals[c].y + A * fine.normals[v].y,
                             coarse.normals[c].z + A * fine.normals[v].z};
    }
    for (std::size_t c = 0; c < nc; ++c) {
        coarse.positions[c] = scaled(coarse.positions[c], 1.0 / lift(coarse.areas[c]));
        coarse.normals[c] = scaled(coarse.normals[c], 1.0 / lift(length(coarse.normals[c])));
    }

    for (const auto& [a, b] : fine.edges) {
        const std::int64_t pa = parent[a];
        const std::int64_t pb = parent[b];
        if (pa != pb) coarse.edges.emplace_back(std::min(pa, pb), std::max(pa, pb));
    }
    std::sort(coarse.edges.begin(), coarse.edges.end());
    coarse.edges.erase(std::unique(coarse.edges.begin(), coarse.edges.end()), coarse.edges.end());

    coarse.constraint_types.assign(nc, 0);
    for (std::size_t v = 0; v < n; ++v) {
        std::int64_t& t = coarse.constraint_types[static_cast<std::size_t>(parent[v])];
        t = std::max(t, fine.constraint_types[v]);
    }
    coarse.constraint_dirs.assign(nc, Vec3{0.0, 0.0, 0.0});
    for (std::size_t v = 0; v < n; ++v) {
        if (fine.constraint_types[v] == 1) coarse.constraint_dirs[parent[v]] = fine.constraint_dirs[v];
    }
    for (std::size_t v = 0; v < n; ++v) {
        if (fine.constraint_types[v] == 2) coarse.constraint_dirs[parent[v]] = fine.constraint_dirs[v];
    }
    for (std::size_t c = 0; c < nc; ++c) {
        double len;
        coarse.constraint_dirs[c] = projected_unit(coarse.constraint_dirs[c], coarse.normals[c], len);
        if (!(len > degenerate_length) && coarse.constraint_types[c] == 1 && len < degenerate_length) {
            coarse.constraint_types[c] = 0;
        }
    }

    coarse.curvature_dirs.assign(nc, Vec3{0.0, 0.0, 0.0});
    coarse.curvature_strengths.assign(nc, 0.0);
    std::vector<std::uint64_t> vertex_order(n);
    for (std::size_t v = 0; v < n; ++v) vertex_order[v] = v;
    const auto& S = fine.curvature_strengths;
    std::stable_sort(vertex_order.begin(), vertex_order.end(),
                     [&](std::uint64_t x, std::uint64_t y) { return before_ascending(S[x], S[y]); });
    for (const std::uint64_t v : vertex_order) {
        coarse.curvature_dirs[parent[v]] = fine.curvature_dirs[v];
        coarse.curvature_strengths[parent[v]] = S[v];
    }
    for (std::size_t c = 0; c < nc; ++c) {
        double len;
        coarse.curvature_dirs[c] = projected_unit(coarse.curvature_dirs[c], coarse.normals[c], len);
    }

    fine.parents = parent;

    if (!fine.vertex_spacing.empty()) {
        coarse.vertex_spacing.assign(nc, 0.0);
        for (std::size_t v = 0; v < n; ++v) {
            coarse.vertex_spacing[parent[v]] += fine.vertex_spacing[v] * fine.areas[v];
        }
        for (std::size_t c = 0; c < nc; ++c) coarse.vertex_spacing[c] /= lift(coarse.areas[c]);
    }
}

}  // namespace

std::vector<Level> hierarchy(Level level, std::uint64_t min_vertices, std::uint64_t max_levels) {
    std::vector<Level> levels;
    levels.push_back(std::move(level));
    while (levels.back().positions.size() > min_vertices && levels.size() < max_levels) {
        Level coarse;
        coarsen(levels.back(), coarse);
        if (static_cast<double>(coarse.positions.size()) > static_cast<double>(levels.back().positions.size()) * 0.85) {
            levels.back().parents.clear();
            break;
        }
        levels.push_back(std::move(coarse));
    }
    for (Level& l : levels) colour_level(l);
    return levels;
}

void set_spacing(std::vector<Level>& levels, const std::vector<double>& spacing) {
    levels[0].vertex_spacing = spacing.size() == levels[0].positions.size() ? spacing : std::vector<double>();
    for (std::size_t i = 1; i < levels.size(); ++i) {
        const Level& fine = levels[i - 1];
        Level& coarse = levels[i];
        coarse.vertex_spacing.clear();
        if (fine.vertex_spacing.empty()) continue;
        coarse.vertex_spacing.assign(coarse.positions.size(), 0.0);
        for (std::size_t j = 0; j < fine.positions.size(); ++j) {
            coarse.vertex_spacing[fine.parents[j]] += fine.vertex_spacing[j] * fine.areas[j];
        }
        for (std::size_t k = 0; k < coarse.positions.size(); ++k) {
            coarse.vertex_spacing[k] /= std::max(coarse.areas[k], area_floor);
        }
    }
}

std::vector<std::vector<Vec3>> solve_orientation(std::vector<Level>& levels, std::int32_t iterations,
                                                 double curvature_weight, std::uint64_t seed) {
    Rng rng(seed);
    const std::size_t count = levels.size();
    std::vector<std::vector<Vec3>> result(count);
    std::vector<Vec3> W;

    // Random start: three normal draws per vertex of the coarsest level, in
    // vertex order, carried into the tangent plane and scaled to unit length.
    const Level& top = levels[count - 1];
    W.resize(top.positions.size());
    for (std::size_t i = 0; i < W.size(); ++i) {
        const double gx = rng.normal();
        const double gy = rng.normal();
        const double gz = rng.normal();
        const Vec3& N = top.normals[i];
        const double gn = (gx * N.x + gy * N.y) + gz * N.z;
        const double tx = gx - gn * N.x;
        const double ty = gy - gn * N.y;
        const double tz = gz - gn * N.z;
        const double inv = 1.0 / std::max(std::sqrt((tx * tx + ty * ty) + tz * tz), 1e-300);
        W[i] = {tx * inv, ty * inv, tz * inv};
    }

    for (std::size_t k = count; k-- > 0;) {
        const Level& level = levels[k];
        const std::size_t n = level.positions.size();
        if (k + 1 < count) {
            // Transfer: the parent's finished direction in this vertex's tangent
            // plane, unit length; a parent direction along the normal gives the
            // fixed fallback N x (1, 0, 0) + (1e-9, 1e-9, 1e-9), unit length.
            W.assign(n, Vec3{0.0, 0.0, 0.0});
            for (std::size_t i = 0; i < n; ++i) {
                const Vec3& N = level.normals[i];
                const Vec3& c = result[k + 1][static_cast<std::size_t>(level.parents[i])];
                const double cn = (c.x * N.x + c.y * N.y) + c.z * N.z;
                const double qx = c.x - cn * N.x;
                const double qy = c.y - cn * N.y;
                const double qz = c.z - cn * N.z;
                const double q_len = std::sqrt((qx * qx + qy * qy) + qz * qz);
                if (q_len >= 1e-12) {
                    const double inv = 1.0 / q_len;
                    W[i] = {qx * inv, qy * inv, qz * inv};
                } else {
                    const double fx = (N.y * 0.0 - N.z * 0.0) + 1e-9;
                    const double fy = (N.z * 1.0 - N.x * 0.0) + 1e-9;
                    const double fz = (N.x * 0.0 - N.y * 1.0) + 1e-9;
                    const double inv = 1.0 / std::max(std::sqrt((fx * fx + fy * fy) + fz * fz), 1e-300);
                    W[i] = {fx * inv, fy * inv, fz * inv};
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

        // The jittered start on the coarsest level; on every other level the
        // coarser field's value at the parent, carried onto the tangent plane.
        // Both are the projection of a point q onto the plane through p_v with
        // normal n_v: q - ((q - p_v) . n_v) n_v.
        std::vector<Vec3> start(n);
        if (li + 1 == count) {
            const double h = scale * 0.5;
            for (std::size_t v = 0; v < n; ++v) {
                const double ux = rng.uniform();
                const double uy = rng.uniform();
                const double uz = rng.uniform();
                start[v] = {P[v].x + (ux - 0.5) * h, P[v].y + (uy - 0.5) * h, P[v].z + (uz - 0.5) * h};
            }
        } else {
            for (std::size_t v = 0; v < n; ++v) start[v] = coarse_field[static_cast<std::size_t>(level.parents[v])];
        }
        current.resize(n);
        for (std::size_t v = 0; v < n; ++v) {
            const Vec3& q = start[v];
            const double d = ((q.x - P[v].x) * N[v].x + (q.y - P[v].y) * N[v].y) + (q.z - P[v].z) * N[v].z;
            current[v] = {q.x - d * N[v].x, q.y - d * N[v].y, q.z - d * N[v].z};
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
