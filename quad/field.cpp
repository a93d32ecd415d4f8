#include "field.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numeric>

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
constexpr double degenerate_length = 1e-12;

double dot(const Vec3& a, const Vec3& b) {
  return (a.x * b.x + a.y * b.y) + a.z * b.z;
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double length(const Vec3& a) {
  return std::sqrt(dot(a, a));
}

Vec3 scaled(const Vec3& a, double k) {
  return {a.x * k, a.y * k, a.z * k};
}

Vec3 negated(const Vec3& a) {
  return {-a.x, -a.y, -a.z};
}

double lift(double x) {
  return std::max(x, area_floor);
}

// v - (v.n) n with n as stored: a true projection only for unit normals.
Vec3 tangent(const Vec3& v, const Vec3& n) {
  double d = dot(v, n);
  return {v.x - d * n.x, v.y - d * n.y, v.z - d * n.z};
}

// Sort keys may be NaN (zero areas with orthogonal normals, non-finite input);
// they go last so that the sorts always see a strict weak order.
bool greater_nan_last(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a > b;
}

bool less_nan_last(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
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

double Rng::uniform() {
  return static_cast<double>(next() >> 11) * 1.1102230246251565e-16;
}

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
  std::vector<double> scores(m);
  for (std::size_t e = 0; e < m; ++e) {
    auto [a, b] = fine.edges[e];
    double Aa = fine.areas[a];
    double Ab = fine.areas[b];
    double r = std::max(Aa / lift(Ab), Ab / lift(Aa));
    scores[e] = dot(fine.normals[a], fine.normals[b]) / r;
  }
  std::vector<std::uint64_t> edge_order(m);
  std::iota(edge_order.begin(), edge_order.end(), std::uint64_t{0});
  std::stable_sort(edge_order.begin(), edge_order.end(),
                   [&](std::uint64_t i, std::uint64_t j) { return greater_nan_last(scores[i], scores[j]); });
  std::vector<double>().swap(scores);

  std::vector<std::int64_t> parent(n, -1);
  std::int64_t k = 0;
  for (std::uint64_t e : edge_order) {
    auto [a, b] = fine.edges[e];
    if (parent[a] == -1 && parent[b] == -1) {
      parent[a] = k;
      parent[b] = k;
      ++k;
    }
  }
  std::vector<std::uint64_t>().swap(edge_order);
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
  for (const auto& [a, b] : fine.edges) {
    std::int64_t pa = parent[a];
    std::int64_t pb = parent[b];
    if (pa != pb) coarse.edges.emplace_back(std::min(pa, pb), std::max(pa, pb));
  }
  std::sort(coarse.edges.begin(), coarse.edges.end());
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
    std::vector<std::uint64_t> vertex_order(n);
    std::iota(vertex_order.begin(), vertex_order.end(), std::uint64_t{0});
    const auto& strengths = fine.curvature_strengths;
    std::stable_sort(vertex_order.begin(), vertex_order.end(),
                     [&](std::uint64_t i, std::uint64_t j) { return less_nan_last(strengths[i], strengths[j]); });
    for (std::uint64_t v : vertex_order) {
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

std::vector<Level> hierarchy(Level level, std::uint64_t min_vertices, std::uint64_t max_levels) {
  std::vector<Level> levels;
  levels.push_back(std::move(level));
  while (levels.back().positions.size() > min_vertices && levels.size() < max_levels) {
    Level coarse;
    detail::coarsen(levels.back(), coarse);
    double fine_count = static_cast<double>(levels.back().positions.size());
    double coarse_count = static_cast<double>(coarse.positions.size());
    if (coarse_count > fine_count * 0.85) {
      levels.back().parents.clear();
      levels.back().parents.shrink_to_fit();
      break;
    }
    levels.push_back(std::move(coarse));
  }
  for (Level& l : levels) detail::colour_level(l);
  return levels;
}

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

Vec3 lattice_round(const Vec3& origin, const Vec3& direction, const Vec3& normal, const Vec3& target,
                   double spacing) {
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

}  // namespace detail

// ---------------------------------------------------------------- positions

namespace {

// The projection of q onto the tangent plane through p with normal n.
Vec3 onto_plane(const Vec3& q, const Vec3& p, const Vec3& n) {
  double d = ((q.x - p.x) * n.x + (q.y - p.y) * n.y) + (q.z - p.z) * n.z;
  return {q.x - d * n.x, q.y - d * n.y, q.z - d * n.z};
}

}  // namespace

std::vector<Vec3> solve_positions(std::vector<Level>& levels, const std::vector<std::vector<Vec3>>& fields,
                                  double scale, std::int32_t iterations, std::uint64_t seed) {
  using detail::constrain;
  using detail::lattice_round;
  using detail::middle_point;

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

}  // namespace quad
