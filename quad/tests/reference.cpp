// The plain transcription (see reference.h). Every function follows its rule
// step by step, in the order the steps are given, and nothing is written for
// speed: the one thing it must be is right. Where the rules leave a choice
// (NaN keys in the two sorts), it makes the tool's: NaN keys go last.
#include "reference.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "driver.h"

namespace quadref {
namespace {

// ---- 3-vector forms: dot products summed as (x + y) + z, cross product
// (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x), unit length by one
// reciprocal of the length.

double dot(const Vec& a, const Vec& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

// Components follow the orders stated above. length and the other helpers build only on dot, so
// they share its summation order.
Vec cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

double length(const Vec& a) { return std::sqrt(dot(a, a)); }

Vec times(const Vec& a, double k) { return {a.x * k, a.y * k, a.z * k}; }

Vec minus(const Vec& a) { return {-a.x, -a.y, -a.z}; }

Vec plus(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// The greater of two values as the rules use it: the first unless the second
// is greater.
double greater(double a, double b) { return a < b ? b : a; }

// The area floor: the greater of x and 1e-300.
double lift(double x) { return greater(x, 1e-300); }

// v - (v.n) n, n as stored.
Vec tangent(const Vec& v, const Vec& n) {
    // Example: v = (1, 0, 1) and n = (0, 0, 1) give d = 1 and the result (1, 0, 0).
    const double d = dot(v, n);
    return {v.x - d * n.x, v.y - d * n.y, v.z - d * n.z};
}

// q - d n with d = (q - p).n, the difference taken per component first.
Vec onto_plane(const Vec& q, const Vec& p, const Vec& n) {
    // Example: q = (1, 2, 5), p = (0, 0, 1) and n = (0, 0, 1) give d = 4 and the result (1, 2, 1),
    // which lies in the plane through p.
    const double d = ((q.x - p.x) * n.x + (q.y - p.y) * n.y) + (q.z - p.z) * n.z;
    return {q.x - d * n.x, q.y - d * n.y, q.z - d * n.z};
}

// ---- Seeded random generator: SplitMix64.

struct Generator {
    // Advances by the same fixed step on every next() call, so equal seeds give equal sequences.
    std::uint64_t state;

    // The seed is multiplied by the same constant that next() adds as its step, and a fixed offset
    // is then added.
    explicit Generator(std::uint64_t seed) : state(seed * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL) {}

    std::uint64_t next() {
        state = state + 0x9e3779b97f4a7c15ULL;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // Uses the top 53 bits of next(), scaled to a non-negative double.
    double uniform() { return static_cast<double>(next() >> 11) * 1.1102230246251565e-16; }

    // One Box–Muller draw using only the cosine half, so each call consumes exactly two uniforms.
    // Flooring u1 keeps log away from zero.
    double normal() {
        const double u1 = uniform();
        const double u2 = uniform();
        const double r = std::sqrt(-2.0 * std::log(greater(u1, 1e-300)));
        return r * std::cos(u2 * 6.283185307179586);
    }
};

// ---- Graph colouring of one level.

void colour_level(Level& level) {
    // Builds a compressed adjacency list, then colours vertices greedily in index order with the
    // smallest colour none of their earlier neighbours holds, so no two distinct adjacent vertices
    // share a colour. Each colour class keeps its vertices with their neighbour lists, so the
    // solvers can update one class in place at a time.
    const std::size_t n = level.positions.size();

    // 1. Degrees.
    std::vector<std::int64_t> degree(n + 1, 0);
    // Degrees are stored one slot up, so the prefix sum can read degree[v + 1] for vertex v. A
    // repeated edge counts twice.
    for (const auto& [a, b] : level.edges) {
        degree[static_cast<std::size_t>(a) + 1] += 1;
        degree[static_cast<std::size_t>(b) + 1] += 1;
    }
    // 2. Starts.
    std::vector<std::int64_t> start(n + 1, 0);
    // Example: edges (0,1) and (0,2) on 3 vertices give degrees 2, 1, 1 and start = 0, 2, 3, 4.
    for (std::size_t v = 0; v < n; ++v) start[v + 1] = start[v] + degree[v + 1];
    // 3. Adjacency: second ends first, then first ends, each in edge order.
    std::vector<std::int64_t> adjacency(static_cast<std::size_t>(start[n]), 0);
    std::vector<std::int64_t> cursor(n, 0);
    for (std::size_t v = 0; v < n; ++v) cursor[v] = start[v];
    // Each edge puts its second end into its first end's list, and a later pass does the reverse.
    // This fixes the neighbour order, and it matters: both solvers treat a vertex's first
    // neighbour specially. With edges (0,1) and (0,2), vertex 0's list is 1, 2.
    for (const auto& [a, b] : level.edges) {
        adjacency[static_cast<std::size_t>(cursor[static_cast<std::size_t>(a)])] = b;
        cursor[static_cast<std::size_t>(a)] += 1;
    }
    for (const auto& [a, b] : level.edges) {
        adjacency[static_cast<std::size_t>(cursor[static_cast<std::size_t>(b)])] = a;
        cursor[static_cast<std::size_t>(b)] += 1;
    }
    // 4. Greedy colouring in vertex order.
    std::vector<std::int64_t> colour(n, -1);
    std::vector<unsigned char> mask;
    std::int64_t k = 0;
    for (std::size_t v = 0; v < n; ++v) {
        // mask has one slot more than the colours in use, so the search below always stops inside
        // it.
        mask.assign(static_cast<std::size_t>(k) + 1, 0);
        for (std::int64_t e = start[v]; e < start[v + 1]; ++e) {
            const std::int64_t u = adjacency[static_cast<std::size_t>(e)];
            if (colour[static_cast<std::size_t>(u)] >= 0) mask[static_cast<std::size_t>(colour[u])] = 1;
        }
        std::int64_t c = 0;
        while (mask[static_cast<std::size_t>(c)] != 0) c += 1;
        // Example: with edges (0,1) and (0,2), vertex 0 gets 0, vertex 1 gets 1, and vertex 2 also
        // gets 1, since only vertex 0 is its neighbour.
        colour[v] = c;
        k = std::max(k, c + 1);
    }
    // 5. Classes.
    level.colours.assign(static_cast<std::size_t>(k), Colour{});
    for (std::size_t v = 0; v < n; ++v) {
        Colour& K = level.colours[static_cast<std::size_t>(colour[v])];
        if (K.offsets.empty()) K.offsets.push_back(0);
        K.vertices.push_back(static_cast<std::int64_t>(v));
        for (std::int64_t e = start[v]; e < start[v + 1]; ++e) {
            K.neighbours.push_back(adjacency[static_cast<std::size_t>(e)]);
        }
        K.offsets.push_back(static_cast<std::int64_t>(K.neighbours.size()));
    }
}

// ---- One coarsening step.

// T = D - (D.N) N; T / L when L = |T| is greater than 1e-12, else zero.
Vec projected_unit(const Vec& d, const Vec& n, double& len) {
    const Vec t = tangent(d, n);
    len = length(t);
    if (len > 1e-12) return times(t, 1.0 / len);
    return {0.0, 0.0, 0.0};
}

// Merges vertices in pairs along edges into coarse, and records in fine.parents which coarse
// vertex each fine vertex joined.
void coarsen(Level& fine, Level& coarse) {
    const std::size_t n = fine.positions.size();
    const std::size_t m = fine.edges.size();

    // B1. Edge scores.
    std::vector<double> score(m);
    for (std::size_t e = 0; e < m; ++e) {
        const std::size_t a = static_cast<std::size_t>(fine.edges[e].first);
        const std::size_t b = static_cast<std::size_t>(fine.edges[e].second);
        const double Aa = fine.areas[a];
        const double Ab = fine.areas[b];
        const double r = greater(Aa / lift(Ab), Ab / lift(Aa));
        // Scores favour edges whose ends have aligned normals and similar areas, because r is the
        // larger area ratio. Example: unit normals that agree with areas 1 and 4 give r = 4 and a
        // score of 0.25, while equal areas give 1.
        score[e] = dot(fine.normals[a], fine.normals[b]) / r;
    }

    // B2. Edge order: stable, by descending score (NaN last).
    std::vector<std::uint64_t> edge_order(m);
    for (std::size_t e = 0; e < m; ++e) edge_order[e] = e;
    // Numbers sort before NaN, and ties, including NaN against NaN, keep edge order.
    std::stable_sort(edge_order.begin(), edge_order.end(), [&](std::uint64_t x, std::uint64_t y) {
        if (std::isnan(score[x])) return false;
        if (std::isnan(score[y])) return true;
        return score[x] > score[y];
    });

    // B3. Matching.
    std::vector<std::int64_t> parent(n, -1);
    std::int64_t k = 0;
    // Edges are taken best first, and each pairs its ends only if both are still free. Coarse
    // indices count up in that order, and unmatched vertices get indices after every pair.
    // Example: on the path 0-1-2 with (0,1) best, vertices 0 and 1 become coarse 0 and vertex 2
    // becomes coarse 1.
    for (const std::uint64_t e : edge_order) {
        const std::size_t a = static_cast<std::size_t>(fine.edges[e].first);
        const std::size_t b = static_cast<std::size_t>(fine.edges[e].second);
        if (parent[a] == -1 && parent[b] == -1) {
            parent[a] = k;
            parent[b] = k;
            k += 1;
        }
    }
    for (std::size_t v = 0; v < n; ++v) {
        if (parent[v] == -1) {
            parent[v] = k;
            k += 1;
        }
    }
    const std::size_t nc = static_cast<std::size_t>(k);

    // B4. Positions, normals and areas.
    coarse.areas.assign(nc, 0.0);
    coarse.positions.assign(nc, Vec{0.0, 0.0, 0.0});
    coarse.normals.assign(nc, Vec{0.0, 0.0, 0.0});
    for (std::size_t v = 0; v < n; ++v) {
        const std::size_t c = static_cast<std::size_t>(parent[v]);
        const double A = fine.areas[v];
        const Vec& p = fine.positions[v];
        const Vec& nv = fine.normals[v];
        coarse.areas[c] = coarse.areas[c] + A;
        coarse.positions[c] = plus(coarse.positions[c], Vec{A * p.x, A * p.y, A * p.z});
        coarse.normals[c] = plus(coarse.normals[c], Vec{A * nv.x, A * nv.y, A * nv.z});
    }
    for (std::size_t c = 0; c < nc; ++c) {
        coarse.positions[c] = times(coarse.positions[c], 1.0 / lift(coarse.areas[c]));
        coarse.normals[c] = times(coarse.normals[c], 1.0 / lift(length(coarse.normals[c])));
    }

    // B5. Edges: (smaller, larger) between different parents, sorted, once each.
    coarse.edges.clear();
    // Example: fine edges (0,1), (1,2) and (0,2) with parents 0, 0, 1 drop (0,1) as internal and
    // yield (0,1) twice, which unique keeps once.
    for (const auto& [a, b] : fine.edges) {
        const std::int64_t pa = parent[static_cast<std::size_t>(a)];
        const std::int64_t pb = parent[static_cast<std::size_t>(b)];
        if (pa != pb) coarse.edges.emplace_back(std::min(pa, pb), std::max(pa, pb));
    }
    std::sort(coarse.edges.begin(), coarse.edges.end());
    coarse.edges.erase(std::unique(coarse.edges.begin(), coarse.edges.end()), coarse.edges.end());

    // B6. Constraint types: the greatest of 0 and the children's.
    coarse.constraint_types.assign(nc, 0);
    for (std::size_t v = 0; v < n; ++v) {
        std::int64_t& t = coarse.constraint_types[static_cast<std::size_t>(parent[v])];
        if (fine.constraint_types[v] > t) t = fine.constraint_types[v];
    }

    // B7. Constraint directions: type-1 children, then type-2 children.
    coarse.constraint_dirs.assign(nc, Vec{0.0, 0.0, 0.0});
    // Type-2 children are written after all type-1 children, so a type-2 direction wins. Within
    // one pass the later child wins. A parent with no constrained child keeps a zero direction.
    for (std::size_t v = 0; v < n; ++v) {
        if (fine.constraint_types[v] == 1) coarse.constraint_dirs[parent[v]] = fine.constraint_dirs[v];
    }
    for (std::size_t v = 0; v < n; ++v) {
        if (fine.constraint_types[v] == 2) coarse.constraint_dirs[parent[v]] = fine.constraint_dirs[v];
    }
    // Each direction is projected into the coarse tangent plane and made unit length. A type-1
    // parent whose direction shrinks below 1e-12 there becomes type 0.
    for (std::size_t c = 0; c < nc; ++c) {
        double L = 0;
        coarse.constraint_dirs[c] = projected_unit(coarse.constraint_dirs[c], coarse.normals[c], L);
        if (!(L > 1e-12) && coarse.constraint_types[c] == 1 && L < 1e-12) coarse.constraint_types[c] = 0;
    }

    // B8. Curvature guide: children by stable ascending strength (NaN last),
    // each copying its guide to its parent.
    coarse.curvature_dirs.assign(nc, Vec{0.0, 0.0, 0.0});
    coarse.curvature_strengths.assign(nc, 0.0);
    const std::vector<double>& S = fine.curvature_strengths;
    std::vector<std::uint64_t> vertex_order(n);
    for (std::size_t v = 0; v < n; ++v) vertex_order[v] = v;
    std::stable_sort(vertex_order.begin(), vertex_order.end(), [&](std::uint64_t x, std::uint64_t y) {
        if (std::isnan(S[x])) return false;
        if (std::isnan(S[y])) return true;
        return S[x] < S[y];
    });
    // Children are visited from weakest to strongest, so each parent ends up with the guide and
    // strength of its strongest child. A NaN-strength child is visited last, so its values win.
    for (const std::uint64_t v : vertex_order) {
        coarse.curvature_dirs[static_cast<std::size_t>(parent[v])] = fine.curvature_dirs[v];
        coarse.curvature_strengths[static_cast<std::size_t>(parent[v])] = S[v];
    }
    for (std::size_t c = 0; c < nc; ++c) {
        double L = 0;
        coarse.curvature_dirs[c] = projected_unit(coarse.curvature_dirs[c], coarse.normals[c], L);
    }

    // B9. Parents.
    fine.parents = parent;

    // B10. Spacing.
    coarse.vertex_spacing.clear();
    // Spacing is averaged by area like the positions, and only when the fine level has any
    // spacing.
    if (!fine.vertex_spacing.empty()) {
        coarse.vertex_spacing.assign(nc, 0.0);
        for (std::size_t v = 0; v < n; ++v) {
            const std::size_t c = static_cast<std::size_t>(parent[v]);
            coarse.vertex_spacing[c] = coarse.vertex_spacing[c] + fine.vertex_spacing[v] * fine.areas[v];
        }
        for (std::size_t c = 0; c < nc; ++c)
            coarse.vertex_spacing[c] = coarse.vertex_spacing[c] / lift(coarse.areas[c]);
    }
}

// ---- Orientation: the closest of d, -d, n x d and -(n x d) to r.

Vec match_to(const Vec& r, const Vec& d, const Vec& n) {
    // Chooses, among the four quarter turns of d about n, the one best aligned with r. Ties go to
    // d. Example: n = z, d = x and r = (0.1, -1, 0) give a = 0.1, c = y and b = -1, so -y is
    // returned.
    const double a = dot(d, r);
    const Vec c = cross(n, d);
    const double b = dot(c, r);
    if (std::fabs(b) > std::fabs(a)) return b < 0 ? minus(c) : c;
    return a < 0 ? minus(d) : d;
}

// ---- Lattice geometry.

Vec middle_point(const Vec& pa, const Vec& na, const Vec& pb, const Vec& nb) {
    // Shifts the midpoint of pa and pb along both normals by amounts solved from the plane offsets
    // m and f. The 0.0001 keeps r finite when c is ±1. With equal normals, la = -lb, the shifts
    // cancel and the plain midpoint is returned.
    const double c = dot(na, nb);
    const double m = dot(na, pb) - dot(na, pa);
    const double f = dot(nb, pa) - dot(nb, pb);
    const double r = 1.0 / ((1.0 - c * c) + 0.0001);
    const double la = (2.0 * (m - f * c)) * r;
    const double lb = (2.0 * (f - m * c)) * r;
    return {((pa.x + pb.x) * 0.5) - ((la * na.x + lb * nb.x) * 0.25),
            ((pa.y + pb.y) * 0.5) - ((la * na.y + lb * nb.y) * 0.25),
            ((pa.z + pb.z) * 0.5) - ((la * na.z + lb * nb.z) * 0.25)};
}

// Snaps T to the nearest point of the square grid through P with axes D and N x D and spacing s,
// rounding halves up. Example: P at the origin, D = x, N = z, s = 1 and T = (1.6, -0.4, 3) give i
// = 2, j = 0 and (2, 0, 0).
Vec lattice_round(const Vec& P, const Vec& D, const Vec& N, const Vec& T, double s) {
    const Vec d = {T.x - P.x, T.y - P.y, T.z - P.z};
    const Vec E = cross(N, D);
    const double i = std::floor((dot(d, D) / s) + 0.5);
    const double j = std::floor((dot(d, E) / s) + 0.5);
    return {P.x + ((i * D.x + j * E.x) * s), P.y + ((i * D.y + j * E.y) * s), P.z + ((i * D.z + j * E.z) * s)};
}

// Type 1 projects q onto the line through the vertex along its constraint direction, and type 2
// pins q to the vertex position. Example for type 1: p at the origin, a = x and q = (2, 3, 0) give
// (2, 0, 0).
Vec constrain(const Level& level, std::uint64_t k, const Vec& q) {
    const std::int64_t t = level.constraint_types[k];
    if (t == 1) {
        const Vec& p = level.positions[k];
        const Vec& a = level.constraint_dirs[k];
        const double w = dot(Vec{q.x - p.x, q.y - p.y, q.z - p.z}, a);
        return {(w * a.x) + p.x, (w * a.y) + p.y, (w * a.z) + p.z};
    }
    if (t == 2) return level.positions[k];
    return q;
}

}  // namespace

// narrow_edges are appended after the ordinary edges, so coarsening and colouring see them as
// ordinary edges, in that order.
Level level0_of(const quad::Level& read) {
    auto vecs = [](const std::vector<quad::Vec3>& list) {
        std::vector<Vec> out(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) out[i] = {list[i].x, list[i].y, list[i].z};
        return out;
    };
    Level level;
    level.positions = vecs(read.positions);
    level.normals = vecs(read.normals);
    level.constraint_dirs = vecs(read.constraint_dirs);
    level.curvature_dirs = vecs(read.curvature_dirs);
    level.areas = read.areas;
    level.curvature_strengths = read.curvature_strengths;
    level.edges = read.edges;
    for (const auto& [a, b] : read.narrow_edges) level.edges.emplace_back(a, b);
    level.constraint_types = read.constraint_types;
    return level;
}

// Stops when the top level has at most min_vertices vertices, when max_levels levels exist, or
// when a step keeps more than 85% of the vertices. Example: 1000 vertices coarsening to 860 exceed
// 850, so that level is dropped and the top level's parents are cleared. Colouring runs only once
// every level exists.
std::vector<Level> hierarchy(Level level, std::uint64_t min_vertices, std::uint64_t max_levels) {
    std::vector<Level> levels;
    levels.push_back(std::move(level));
    while (levels.back().positions.size() > min_vertices && levels.size() < max_levels) {
        Level coarse;
        coarsen(levels.back(), coarse);
        const double fine_count = static_cast<double>(levels.back().positions.size());
        const double coarse_count = static_cast<double>(coarse.positions.size());
        if (coarse_count > fine_count * 0.85) {
            levels.back().parents.clear();
            break;
        }
        levels.push_back(std::move(coarse));
    }
    for (Level& l : levels) colour_level(l);
    return levels;
}

// Gives every vertex on every level a unit tangent direction. The coarsest level starts from
// random directions, and each finer level starts from its parents' results. Constrained vertices
// hold their constraint direction. Each sweep updates vertices one colour class at a time, and
// writes in place so later classes see the new values.
std::vector<Field> solve_orientation(const std::vector<Level>& levels, std::int32_t iterations, double curvature_weight,
                                     std::uint64_t seed) {
    // 1. Seeding.
    Generator rng(seed);
    const std::size_t count = levels.size();
    std::vector<Field> result(count);
    Field W;

    // 2. Random start on the coarsest level.
    {
        const Level& top = levels[count - 1];
        W.assign(top.positions.size(), Vec{0.0, 0.0, 0.0});
        // Three normal draws per coarsest vertex, in index order, so the same seed reproduces the
        // same start.
        for (std::size_t i = 0; i < W.size(); ++i) {
            Vec g;
            g.x = rng.normal();
            g.y = rng.normal();
            g.z = rng.normal();
            const Vec t = tangent(g, top.normals[i]);
            // A zero tangent stays zero, because its length is floored at 1e-300.
            W[i] = times(t, 1.0 / greater(length(t), 1e-300));
        }
    }

    // 3. Levels from the coarsest to the finest.
    for (std::size_t k = count; k-- > 0;) {
        const Level& level = levels[k];
        const std::size_t n = level.positions.size();
        // A finer vertex starts from its parent's direction projected into its own plane. If that
        // vanishes, it falls back to N x (1, 0, 0) plus a small offset, so an N along x still
        // gives a nonzero vector.
        if (k + 1 < count) {
            W.assign(n, Vec{0.0, 0.0, 0.0});
            for (std::size_t i = 0; i < n; ++i) {
                const Vec& N = level.normals[i];
                const Vec c = result[k + 1][static_cast<std::size_t>(level.parents[i])];
                const Vec q = tangent(c, N);
                const double len = length(q);
                if (len >= 1e-12) {
                    W[i] = times(q, 1.0 / len);
                } else {
                    const Vec t = plus(cross(N, Vec{1.0, 0.0, 0.0}), Vec{1e-9, 1e-9, 1e-9});
                    W[i] = times(t, 1.0 / greater(length(t), 1e-300));
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (level.constraint_types[i] != 0) W[i] = level.constraint_dirs[i];
        }
        for (std::int32_t sweep = 0; sweep < iterations; ++sweep) {
            for (const Colour& colour : level.colours) {
                // A class whose vertices have no neighbours at all is skipped whole.
                if (colour.neighbours.empty() || colour.vertices.empty()) continue;
                for (std::size_t idx = 0; idx < colour.vertices.size(); ++idx) {
                    // 4. Vertex update.
                    const std::size_t v = static_cast<std::size_t>(colour.vertices[idx]);
                    const std::int64_t first = colour.offsets[idx];
                    const std::int64_t last = colour.offsets[idx + 1];
                    const std::int64_t deg = last - first;
                    const Vec& Nv = level.normals[v];
                    // The first neighbour's projected direction seeds r. Each of the two passes
                    // then sums every neighbour matched to r and renormalises, so the second pass
                    // matches against the first pass's result.
                    Vec r = W[v];
                    if (deg > 0) {
                        const Vec q = tangent(W[static_cast<std::size_t>(colour.neighbours[first])], Nv);
                        const double len = length(q);
                        if (len > 1e-12) r = times(q, 1.0 / len);
                    }
                    for (int pass = 0; pass < 2; ++pass) {
                        Vec s{0.0, 0.0, 0.0};
                        for (std::int64_t e = first; e < last; ++e) {
                            const std::size_t w = static_cast<std::size_t>(colour.neighbours[e]);
                            s = plus(s, match_to(r, W[w], level.normals[w]));
                        }
                        if (curvature_weight > 0) {
                            // The guide counts like deg neighbours, with deg at least 1. Example:
                            // degree 6, weight 0.5 and strength 0.2 give h = 0.6.
                            const double G = greater(1.0, static_cast<double>(deg));
                            const double h = G * (curvature_weight * level.curvature_strengths[v]);
                            s = plus(s, times(match_to(r, level.curvature_dirs[v], Nv), h));
                        }
                        s = tangent(s, Nv);
                        const double len = length(s);
                        if (len > 1e-12) r = times(s, 1.0 / len);
                    }
                    if (level.constraint_types[v] != 0) r = level.constraint_dirs[v];
                    W[v] = r;
                }
            }
        }
        // Saved before moving to the next finer level, which reads its parents' values from here.
        result[k] = W;
    }
    return result;
}

// Puts spacing on level 0 and carries it up each level as area-weighted means through the parents,
// by the same rule coarsen uses. An empty spacing empties every level, which makes solve_positions
// fall back to scale. levels must be non-empty and built by hierarchy.
void set_spacing(std::vector<Level>& levels, const std::vector<double>& spacing) {
    levels[0].vertex_spacing = spacing;
    for (std::size_t i = 1; i < levels.size(); ++i) {
        const Level& fine = levels[i - 1];
        Level& coarse = levels[i];
        if (fine.vertex_spacing.empty()) {
            coarse.vertex_spacing.clear();
            continue;
        }
        coarse.vertex_spacing.assign(coarse.positions.size(), 0.0);
        for (std::size_t j = 0; j < fine.positions.size(); ++j) {
            const std::size_t c = static_cast<std::size_t>(fine.parents[j]);
            coarse.vertex_spacing[c] = coarse.vertex_spacing[c] + fine.vertex_spacing[j] * fine.areas[j];
        }
        for (std::size_t k = 0; k < coarse.positions.size(); ++k) {
            coarse.vertex_spacing[k] = coarse.vertex_spacing[k] / greater(coarse.areas[k], 1e-300);
        }
    }
}

// Places every vertex on a lattice in its tangent plane, one level at a time from coarsest to
// finest, using the orientation fields, and returns only the finest positions. A fresh generator
// seeded with seed + 7919 is made on each call, so every scale starts from the same draws.
Field solve_positions(const std::vector<Level>& levels, const std::vector<Field>& fields, double scale,
                      std::int32_t iterations, std::uint64_t seed) {
    const std::size_t count = levels.size();
    Generator rng(seed + 7919);
    Field current;
    Field coarse_field;

    for (std::size_t l = count; l-- > 0;) {
        const Level& level = levels[l];
        const Field& O = fields[l];
        const std::size_t n = level.positions.size();
        const std::vector<Vec>& P = level.positions;
        const std::vector<Vec>& N = level.normals;
        auto spacing = [&](std::size_t v) { return level.vertex_spacing.empty() ? scale : level.vertex_spacing[v]; };

        // 1. Start values.
        current.assign(n, Vec{0.0, 0.0, 0.0});
        // Coarsest start: each axis is jittered by up to scale/4 either way, then the point is
        // dropped into the tangent plane. Example: scale 0.3 gives offsets within ±0.075.
        if (l + 1 == count) {
            const double h = scale * 0.5;
            for (std::size_t v = 0; v < n; ++v) {
                const double ux = rng.uniform();
                const double uy = rng.uniform();
                const double uz = rng.uniform();
                const Vec j = {P[v].x + (ux - 0.5) * h, P[v].y + (uy - 0.5) * h, P[v].z + (uz - 0.5) * h};
                current[v] = onto_plane(j, P[v], N[v]);
            }
        } else {
            // Finer levels start from the parent's final position, projected onto their own plane.
            for (std::size_t v = 0; v < n; ++v) {
                current[v] = onto_plane(coarse_field[static_cast<std::size_t>(level.parents[v])], P[v], N[v]);
            }
        }
        // 2. Constraints.
        for (std::size_t v = 0; v < n; ++v) current[v] = constrain(level, v, current[v]);

        // 3. Sweeps.
        std::vector<Vec> r;
        std::vector<double> s;
        for (std::int32_t sweep = 0; sweep < iterations; ++sweep) {
            for (const Colour& colour : level.colours) {
                if (colour.neighbours.empty()) continue;
                for (std::size_t idx = 0; idx < colour.vertices.size(); ++idx) {
                    const std::int64_t first = colour.offsets[idx];
                    // Vertices without neighbours keep their start values.
                    if (first == colour.offsets[idx + 1]) continue;
                    const std::size_t D = static_cast<std::size_t>(colour.offsets[idx + 1] - first);
                    const std::size_t v = static_cast<std::size_t>(colour.vertices[idx]);
                    auto neighbour = [&](std::size_t k) {
                        return static_cast<std::size_t>(colour.neighbours[first + static_cast<std::int64_t>(k)]);
                    };
                    const Vec& pv = P[v];
                    const Vec& nv = N[v];
                    const Vec& ov = O[v];
                    const Vec tv = cross(nv, ov);

                    // 1. Paired directions and edge spacings.
                    r.resize(D);
                    s.resize(D);
                    for (std::size_t k = 0; k < D; ++k) {
                        const std::size_t w = neighbour(k);
                        const Vec& ow = O[w];
                        const Vec tw = cross(N[w], ow);
                        // r[k] is w's lattice axis, ow or tw, chosen and signed to line up best
                        // with v's axes. The first largest |c| wins ties.
                        const double c[4] = {dot(ov, ow), dot(ov, tw), dot(tv, ow), dot(tv, tw)};
                        int chosen = 0;
                        for (int q = 1; q < 4; ++q) {
                            if (std::fabs(c[q]) > std::fabs(c[chosen])) chosen = q;
                        }
                        r[k] = (chosen == 0 || chosen == 2) ? ow : tw;
                        if (c[chosen] < 0) r[k] = minus(r[k]);
                        // An edge's spacing is the mean of its two ends' spacings.
                        s[k] = (spacing(v) + spacing(w)) * 0.5;
                    }

                    // 2. Estimate from the first neighbour.
                    const std::size_t w0 = neighbour(0);
                    const Vec m = middle_point(pv, nv, P[w0], N[w0]);
                    const Vec a = lattice_round(current[v], ov, nv, m, s[0]);
                    const Vec b = lattice_round(current[w0], r[0], N[w0], a, s[0]);
                    Vec y = onto_plane(b, pv, nv);

                    // 3. Two refinement passes.
                    for (int pass = 0; pass < 2; ++pass) {
                        Vec delta{0.0, 0.0, 0.0};
                        for (std::size_t k = 0; k < D; ++k) {
                            const std::size_t w = neighbour(k);
                            const Vec mk = middle_point(pv, nv, P[w], N[w]);
                            const Vec ak = lattice_round(y, ov, nv, mk, s[k]);
                            const Vec bk = lattice_round(current[w], r[k], N[w], ak, s[k]);
                            delta = {delta.x + (bk.x - ak.x), delta.y + (bk.y - ak.y), delta.z + (bk.z - ak.z)};
                        }
                        const double inv = 1.0 / static_cast<double>(D);
                        y = {y.x + delta.x * inv, y.y + delta.y * inv, y.z + delta.z * inv};
                        y = onto_plane(y, pv, nv);
                    }

                    // 4. Final rounding, then the constraint.
                    const Vec z = lattice_round(y, ov, nv, pv, spacing(v));
                    current[v] = constrain(level, v, z);
                }
            }
        }
        // 4. End of level.
        coarse_field = current;
    }
    return current;
}

// Example: 3 levels, 10 vertices and 2 scales give "ok levels=3\n" followed by 30 + 2*30 = 90
// doubles. The orientation comes first, then each scale's positions in order.
void write_answer(std::FILE* out, std::size_t level_count, const Field& orientation,
                  const std::vector<Field>& positions) {
    std::fprintf(out, "ok levels=%zu\n", level_count);
    for (const Vec& v : orientation) {
        const double values[3] = {v.x, v.y, v.z};
        quad::write_f64(out, values, 3);
    }
    for (const Field& field : positions) {
        for (const Vec& v : field) {
            const double values[3] = {v.x, v.y, v.z};
            quad::write_f64(out, values, 3);
        }
    }
    std::fflush(out);
}

// A failed read gives one error line and status 1. Otherwise it builds the hierarchy and solves
// orientation once. Each scale then gets its spacing set on the levels before its positions are
// solved, and the answer carries the finest orientation.
int serve(std::FILE* in, std::FILE* out) {
    quad::Request request;
    std::string error;
    if (!quad::read_request(in, request, error)) {
        std::fprintf(out, "error %s\n", error.c_str());
        std::fflush(out);
        return 1;
    }
    std::vector<Level> levels = hierarchy(level0_of(request.level0), quad::min_vertices, quad::max_levels);
    const std::vector<Field> orientation =
        solve_orientation(levels, request.orientation_iterations, request.curvature_weight, request.seed);
    std::vector<Field> positions;
    for (std::size_t i = 0; i < request.scales.size(); ++i) {
        set_spacing(levels, request.spacings[i]);
        positions.push_back(
            solve_positions(levels, orientation, request.scales[i], request.position_iterations, request.seed));
    }
    write_answer(out, levels.size(), orientation[0], positions);
    return 0;
}

}  // namespace quadref
