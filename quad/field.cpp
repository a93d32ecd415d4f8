#include "field.h"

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

// The projection of q onto the tangent plane through p with normal n.
Vec3 onto_plane(const Vec3& q, const Vec3& p, const Vec3& n) {
  double d = ((q.x - p.x) * n.x + (q.y - p.y) * n.y) + (q.z - p.z) * n.z;
  return {q.x - d * n.x, q.y - d * n.y, q.z - d * n.z};
}

// v - (v.n) n with n as stored: a true projection only for unit normals.
Vec3 tangent(const Vec3& v, const Vec3& n) {
  double d = dot(v, n);
  return {v.x - d * n.x, v.y - d * n.y, v.z - d * n.z};
}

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

std::uint64_t descending_code(double x) {
  return std::isnan(x) ? UINT64_MAX : ~ascending_code(x);
}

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
  return levels;
}

// ---------------------------------------------------------------- sweeps
//
// The sweeps are where the time goes. No two vertices of a colour class are
// neighbours, so the updates of one class are independent of one another: the
// sweeps update several vertices of a class at once, one per vector lane. Each
// lane performs exactly the scalar operations of the update, in the same order
// (the sums over a vertex's neighbours stay sequential within its lane), so the
// bits are those of one vertex at a time. The lanes are GCC/Clang vector
// extensions: 4 lanes where the CPU has AVX2, else 2 (SSE2, always present).

// The vector helpers are always inlined into the kernels, so the note about the
// AVX calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

#define QUAD_INLINE __attribute__((always_inline)) inline

// The lanes keep every neighbour's working values for the whole update; a
// vertex with more neighbours than this is updated on its own instead, with
// the same arithmetic, so that its working set stays small.
constexpr std::int64_t max_lane_degree = 64;

template <int W>
struct LaneTypes;
template <>
struct LaneTypes<2> {
  using D = double __attribute__((vector_size(16)));
  using M = std::int64_t __attribute__((vector_size(16)));
};
template <>
struct LaneTypes<4> {
  using D = double __attribute__((vector_size(32)));
  using M = std::int64_t __attribute__((vector_size(32)));
};
template <>
struct LaneTypes<8> {
  using D = double __attribute__((vector_size(64)));
  using M = std::int64_t __attribute__((vector_size(64)));
};

// Read-only views of one level for the position sweeps, and the field.
struct PositionView {
  const Level* level;
  const Vec3* P;
  const Vec3* N;
  const Vec3* O;
  const double* spacing;  // null when the scale's value holds everywhere
  double scale;
  Vec3* X;
  std::int64_t count;  // vertices of the level: the length of every list above
};

// Bytes per vertex of level 0 that a level's position sweeps may spend on the
// cache below. Level 0's whole cache would take about 150 (25 bytes for each of
// six neighbours) and lift the run past its memory aim of 512 bytes per vertex;
// within this budget the position solve stays below the orientation solve's
// peak. The coarser levels gain the most: their vertex numbers follow the
// matching order, so each recomputation gathers from all over memory.
constexpr double pairing_cache_budget = 96.0;

// What a level's position sweeps may keep from one sweep to the next: per
// neighbour entry, in the order the lanes meet them, its middle point and which
// of the neighbour's four directions pairs with the vertex's. Both depend only
// on positions, normals and the orientation field, which no sweep changes.
struct PairingCache {
  double* middles = nullptr;     // 3 * lanes values per entry slot; null: nothing is kept
  std::uint8_t* codes = nullptr;  // one per lane and slot: 1 the quarter turn, 2 negated
  bool filled = false;            // false while the first sweep writes them
};

struct OrientationView {
  const Vec3* N;              // normals
  const Vec3* K;              // curvature directions
  const double* S;            // curvature strengths
  const std::int64_t* types;  // constraint types
  const Vec3* C;              // constraint directions
  double weight;              // curvature weight
  Vec3* Wf;                   // the field being swept
  std::int64_t count;         // vertices of the level: the length of every list above
};

// One vertex at a time, in plain scalar arithmetic: the updates of both solvers
// exactly as the lanes perform them, for vertices of very high degree.
Vec3 lattice_point(const Vec3& origin, const Vec3& direction, const Vec3& normal, const Vec3& target, double spacing);
Vec3 middle(const Vec3& pa, const Vec3& na, const Vec3& pb, const Vec3& nb);
Vec3 matched(const Vec3& reference, const Vec3& direction, const Vec3& normal);

__attribute__((noinline)) void update_position_alone(const Colour& colour, std::size_t idx, const PositionView& L) {
  const std::int64_t begin = colour.offsets[idx];
  const std::size_t D = static_cast<std::size_t>(colour.offsets[idx + 1] - begin);
  const std::int64_t v = colour.vertices[idx];
  const Vec3& pv = L.P[v];
  const Vec3& nv = L.N[v];
  const Vec3& ov = L.O[v];
  const Vec3 tv = cross(nv, ov);
  auto spacing = [&](std::int64_t u) { return L.spacing != nullptr ? L.spacing[u] : L.scale; };
  const double sv = spacing(v);
  std::vector<Vec3> paired(D);
  std::vector<double> edge_spacing(D);
  for (std::size_t k = 0; k < D; ++k) {
    const std::int64_t w = colour.neighbours[begin + k];
    const Vec3& ow = L.O[w];
    const Vec3 tw = cross(L.N[w], ow);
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
  Vec3 a = lattice_point(L.X[v], ov, nv, middle(pv, nv, L.P[w0], L.N[w0]), edge_spacing[0]);
  Vec3 b = lattice_point(L.X[w0], paired[0], L.N[w0], a, edge_spacing[0]);
  Vec3 y = onto_plane(b, pv, nv);
  const double inv = 1.0 / static_cast<double>(D);
  for (int pass = 0; pass < 2; ++pass) {
    Vec3 delta{0.0, 0.0, 0.0};
    for (std::size_t k = 0; k < D; ++k) {
      const std::int64_t w = colour.neighbours[begin + k];
      Vec3 ak = lattice_point(y, ov, nv, middle(pv, nv, L.P[w], L.N[w]), edge_spacing[k]);
      Vec3 bk = lattice_point(L.X[w], paired[k], L.N[w], ak, edge_spacing[k]);
      delta = {delta.x + (bk.x - ak.x), delta.y + (bk.y - ak.y), delta.z + (bk.z - ak.z)};
    }
    y = {y.x + delta.x * inv, y.y + delta.y * inv, y.z + delta.z * inv};
    y = onto_plane(y, pv, nv);
  }
  L.X[v] = constrain_point(*L.level, static_cast<std::uint64_t>(v), lattice_point(y, ov, nv, pv, sv));
}

__attribute__((noinline)) void update_orientation_alone(const Colour& colour, std::size_t idx,
                                                        const OrientationView& L) {
  const std::int64_t begin = colour.offsets[idx];
  const std::int64_t end = colour.offsets[idx + 1];
  const std::int64_t deg = end - begin;
  const std::int64_t v = colour.vertices[idx];
  const Vec3& Nv = L.N[v];
  Vec3 r = L.Wf[v];
  if (deg > 0) {
    Vec3 q = tangent(L.Wf[colour.neighbours[begin]], Nv);
    double len = length(q);
    if (len > degenerate_length) r = scaled(q, 1.0 / len);
  }
  for (int pass = 0; pass < 2; ++pass) {
    Vec3 s{0.0, 0.0, 0.0};
    for (std::int64_t e = begin; e < end; ++e) {
      const std::int64_t w = colour.neighbours[e];
      Vec3 mt = matched(r, L.Wf[w], L.N[w]);
      s = {s.x + mt.x, s.y + mt.y, s.z + mt.z};
    }
    if (L.weight > 0) {
      double G = std::max(1.0, static_cast<double>(deg));
      double h = G * (L.weight * L.S[v]);
      Vec3 mk = matched(r, L.K[v], Nv);
      s = {s.x + h * mk.x, s.y + h * mk.y, s.z + h * mk.z};
    }
    s = tangent(s, Nv);
    double len = length(s);
    if (len > degenerate_length) r = scaled(s, 1.0 / len);
  }
  L.Wf[v] = L.types[v] != 0 ? L.C[v] : r;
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
  QUAD_INLINE static D gather(const double* a, const std::int64_t* idx) {
    D v = {};
    for (int l = 0; l < W; ++l) v[l] = a[idx[l]];
    return v;
  }
  // Whether every index lies below `bound`. A 3-vector that is not the last of
  // its list can be fetched with one 4-wide load, which also reads the next
  // vector's x and so must stay inside the list.
  QUAD_INLINE static bool below(const std::int64_t* idx, std::int64_t bound) {
    bool all = true;
    for (int l = 0; l < W; ++l) all &= idx[l] < bound;
    return all;
  }
  // The 3-vectors a[idx[0]] ... a[idx[W - 1]], one per lane. Assembling lanes
  // one value at a time costs the 4- and 8-lane kernels more than half of
  // their time, so where `rows` says every vector has a successor in its list
  // (see `below`) they are loaded as whole rows and transposed in registers.
  QUAD_INLINE static V3 gather(const Vec3* a, const std::int64_t* idx, bool rows) {
    if constexpr (W == 4 || W == 8) {
      if (rows) return gather_rows(a, idx);
    }
    return gather(a, idx);
  }
  QUAD_INLINE static V3 gather_rows(const Vec3* a, const std::int64_t* idx) {
    using D4 = typename LaneTypes<4>::D;
    auto row = [&](int l) {
      D4 r;
      std::memcpy(&r, &a[idx[l]], sizeof r);  // x, y, z, and the next vector's x
      return r;
    };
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
  QUAD_INLINE static V3 gather(const Vec3* a, const std::int64_t* idx) {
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
  // A blend where the vector unit has one for full-width masks, plain bit
  // operations where it has not (the 8-lane kernel is built for AVX-512F alone).
  QUAD_INLINE static D select(const M& m, const D& a, const D& b) {
    if constexpr (W == 8) {
      return (D)(((M)a & m) | ((M)b & ~m));
    } else {
      return m ? a : b;
    }
  }
  QUAD_INLINE static V3 select(const M& m, const V3& a, const V3& b) {
    return {select(m, a.x, b.x), select(m, a.y, b.y), select(m, a.z, b.z)};
  }
  QUAD_INLINE static V3 negated(const V3& a) { return {-a.x, -a.y, -a.z}; }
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
  QUAD_INLINE static D floor(const D& x) {
    const M sign = splat_mask(INT64_MIN);
    const D big = splat(4503599627370496.0);
    const M bits = (M)x;
    const D magnitude = (D)(bits & ~sign);
    D r = (magnitude + big) - big;
    r = (D)((M)r | (bits & sign));
    r = r - (D)((M)splat(1.0) & (M)(r > x));
    return select((M)(magnitude < big), r, x);
  }

  // lattice_round with the second axis E = N x D given.
  QUAD_INLINE static V3 lattice(const V3& P, const V3& Dir, const V3& E, const V3& T, const D& s) {
    const V3 d = {T.x - P.x, T.y - P.y, T.z - P.z};
    const D i = floor((dot(d, Dir) / s) + 0.5);
    const D j = floor((dot(d, E) / s) + 0.5);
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
    const M use_c = (M)(abs(b) > abs(a));
    const M negative = (use_c & (M)(b < 0.0)) | (~use_c & (M)(a < 0.0));
    return negated_where(negative, select(use_c, c, d));
  }

  // Collects the next W vertices of a class (only those with neighbours when
  // `skip_lonely`); spare lanes repeat the first. Returns the number of real lanes.
  // `order`, when not null, is the class's lane order (see `lane_order`).
  QUAD_INLINE static int next_group(const Colour& colour, const std::int64_t* order, std::size_t& idx,
                                    bool skip_lonely, std::int64_t* v, std::int64_t* begin, std::int64_t* deg,
                                    std::int64_t& most) {
    const std::size_t count = colour.vertices.size();
    int lanes = 0;
    while (idx < count && lanes < W) {
      const std::size_t i = order != nullptr ? static_cast<std::size_t>(order[idx]) : idx;
      const std::int64_t b = colour.offsets[i];
      const std::int64_t e = colour.offsets[i + 1];
      if ((!skip_lonely || b != e) && e - b <= max_lane_degree) {
        v[lanes] = colour.vertices[i];
        begin[lanes] = b;
        deg[lanes] = e - b;
        ++lanes;
      }
      ++idx;
    }
    most = 0;
    for (int l = 0; l < lanes; ++l) most = std::max(most, deg[l]);
    for (int l = lanes; l < W && lanes > 0; ++l) {
      v[l] = v[0];
      begin[l] = begin[0];
      deg[l] = deg[0];
    }
    return lanes;
  }

  // Whether the lanes' neighbour counts differ, so that sums need masking.
  QUAD_INLINE static bool uneven(const std::int64_t* deg) {
    for (int l = 1; l < W; ++l) {
      if (deg[l] != deg[0]) return true;
    }
    return false;
  }

  QUAD_INLINE static M live(const std::int64_t* deg, std::int64_t k) {
    M m = {};
    for (int l = 0; l < W; ++l) m[l] = k < deg[l] ? -1 : 0;
    return m;
  }

  // Neighbour k of every lane; lanes with fewer neighbours read a valid vertex
  // whose values are computed with but never used.
  QUAD_INLINE static void neighbours_at(const Colour& colour, const std::int64_t* v, const std::int64_t* begin,
                                        const std::int64_t* deg, std::int64_t k, std::int64_t* w) {
    for (int l = 0; l < W; ++l) {
      w[l] = k < deg[l] ? colour.neighbours[begin[l] + k] : deg[l] > 0 ? colour.neighbours[begin[l]] : v[l];
    }
  }

  QUAD_INLINE static void positions(const Colour& colour, const std::int64_t* order, const PositionView& L,
                                    PairingCache cache, std::vector<double>& scratch) {
    // middle point, paired direction, its axis, spacing, neighbour value, a_k
    constexpr std::size_t per_neighbour = 16 * W;
    std::size_t idx = 0;
    std::int64_t v[W], begin[W], deg[W], w[W], most;
    while (int lanes = next_group(colour, order, idx, true, v, begin, deg, most)) {
      const bool ragged = uneven(deg);
      if (scratch.size() < static_cast<std::size_t>(most) * per_neighbour) {
        scratch.resize(static_cast<std::size_t>(most) * per_neighbour);
      }
      const bool v_rows = below(v, L.count - 1);
      const V3 pv = gather(L.P, v, v_rows), nv = gather(L.N, v, v_rows), ov = gather(L.O, v, v_rows);
      const V3 tv = cross(nv, ov);
      const V3 xv = gather(L.X, v, v_rows);
      const D sv = L.spacing != nullptr ? gather(L.spacing, v) : splat(L.scale);
      D inv = {};
      for (int l = 0; l < W; ++l) inv[l] = 1.0 / static_cast<double>(deg[l]);

      for (std::int64_t k = 0; k < most; ++k) {
        neighbours_at(colour, v, begin, deg, k, w);
        const bool w_rows = below(w, L.count - 1);
        const V3 nw = gather(L.N, w, w_rows), ow = gather(L.O, w, w_rows);
        const V3 tw = cross(nw, ow);
        const D sw = L.spacing != nullptr ? gather(L.spacing, w) : splat(L.scale);
        double* slot = scratch.data() + static_cast<std::size_t>(k) * per_neighbour;
        M use_t, negative;
        if (cache.filled) {
          std::memcpy(slot, cache.middles, 3 * W * sizeof(double));
          for (int l = 0; l < W; ++l) {
            use_t[l] = (cache.codes[l] & 1) != 0 ? -1 : 0;
            negative[l] = (cache.codes[l] & 2) != 0 ? -1 : 0;
          }
        } else {
          const V3 pw = gather(L.P, w, w_rows);
          store3(slot, middle_point(pv, nv, pw, nw));
          // The paired direction: the first of largest magnitude of o.o, o.t, t.o, t.t.
          const D c0 = dot(ov, ow), c1 = dot(ov, tw), c2 = dot(tv, ow), c3 = dot(tv, tw);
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
          if (cache.middles != nullptr) {
            std::memcpy(cache.middles, slot, 3 * W * sizeof(double));
            for (int l = 0; l < W; ++l) {
              cache.codes[l] = static_cast<std::uint8_t>((use_t[l] != 0 ? 1 : 0) | (negative[l] != 0 ? 2 : 0));
            }
          }
        }
        if (cache.middles != nullptr) {
          cache.middles += 3 * W;
          cache.codes += W;
        }
        const V3 r = negated_where(negative, select(use_t, tw, ow));

        store3(slot + 3 * W, r);
        store3(slot + 6 * W, cross(nw, r));
        store(slot + 9 * W, (sv + sw) * 0.5);
        store3(slot + 10 * W, gather(L.X, w, w_rows));
      }

      const double* first = scratch.data();
      const D s0 = load(first + 9 * W);
      const V3 a0 = lattice(xv, ov, tv, load3(first), s0);
      const V3 b0 = lattice(load3(first + 10 * W), load3(first + 3 * W), load3(first + 6 * W), a0, s0);
      V3 y = onto_plane(b0, pv, nv);

      for (int pass = 0; pass < 2; ++pass) {
        // All a_k first: they depend on y alone, so their long chains of
        // division and rounding overlap instead of waiting on each b_k.
        for (std::int64_t k = 0; k < most; ++k) {
          double* slot = scratch.data() + static_cast<std::size_t>(k) * per_neighbour;
          store3(slot + 13 * W, lattice(y, ov, tv, load3(slot), load(slot + 9 * W)));
        }
        V3 delta = {splat(0.0), splat(0.0), splat(0.0)};
        for (std::int64_t k = 0; k < most; ++k) {
          const double* slot = scratch.data() + static_cast<std::size_t>(k) * per_neighbour;
          const D s = load(slot + 9 * W);
          const V3 a = load3(slot + 13 * W);
          const V3 b = lattice(load3(slot + 10 * W), load3(slot + 3 * W), load3(slot + 6 * W), a, s);
          const V3 sum = {delta.x + (b.x - a.x), delta.y + (b.y - a.y), delta.z + (b.z - a.z)};
          delta = ragged ? select(live(deg, k), sum, delta) : sum;
        }
        y = {y.x + delta.x * inv, y.y + delta.y * inv, y.z + delta.z * inv};
        y = onto_plane(y, pv, nv);
      }

      const V3 z = lattice(y, ov, tv, pv, sv);
      for (int l = 0; l < lanes; ++l) {
        L.X[v[l]] = constrain_point(*L.level, static_cast<std::uint64_t>(v[l]), Vec3{z.x[l], z.y[l], z.z[l]});
      }
    }
    for (std::size_t i = 0; i < colour.vertices.size(); ++i) {
      if (colour.offsets[i + 1] - colour.offsets[i] > max_lane_degree) update_position_alone(colour, i, L);
    }
  }

  QUAD_INLINE static void orientation(const Colour& colour, const std::int64_t* order, const OrientationView& L,
                                      std::vector<double>& scratch) {
    constexpr std::size_t per_neighbour = 6 * W;  // neighbour direction and its quarter turn
    std::size_t idx = 0;
    std::int64_t v[W], begin[W], deg[W], w[W], most;
    while (int lanes = next_group(colour, order, idx, false, v, begin, deg, most)) {
      const bool ragged = uneven(deg);
      if (scratch.size() < static_cast<std::size_t>(most) * per_neighbour) {
        scratch.resize(static_cast<std::size_t>(most) * per_neighbour);
      }
      const bool v_rows = below(v, L.count - 1);
      const V3 nv = gather(L.N, v, v_rows);
      V3 r = gather(L.Wf, v, v_rows);
      {
        M has = {};
        for (int l = 0; l < W; ++l) {
          has[l] = deg[l] > 0 ? -1 : 0;
          w[l] = deg[l] > 0 ? colour.neighbours[begin[l]] : v[l];
        }
        const V3 q = tangent(gather(L.Wf, w, below(w, L.count - 1)), nv);
        const D len = sqrt(dot(q, q));
        r = select((M)(len > degenerate_length) & has, scaled(q, 1.0 / len), r);
      }
      for (std::int64_t k = 0; k < most; ++k) {
        neighbours_at(colour, v, begin, deg, k, w);
        const bool w_rows = below(w, L.count - 1);
        const V3 d = gather(L.Wf, w, w_rows);
        double* slot = scratch.data() + static_cast<std::size_t>(k) * per_neighbour;
        store3(slot, d);
        store3(slot + 3 * W, cross(gather(L.N, w, w_rows), d));
      }
      V3 guide = {}, guide_turn = {};
      D h = {};
      if (L.weight > 0) {
        guide = gather(L.K, v, v_rows);
        guide_turn = cross(nv, guide);
        D G = {};
        for (int l = 0; l < W; ++l) G[l] = std::max(1.0, static_cast<double>(deg[l]));
        h = G * (L.weight * gather(L.S, v));
      }

      for (int pass = 0; pass < 2; ++pass) {
        V3 s = {splat(0.0), splat(0.0), splat(0.0)};
        for (std::int64_t k = 0; k < most; ++k) {
          const double* slot = scratch.data() + static_cast<std::size_t>(k) * per_neighbour;
          const V3 mt = match(r, load3(slot), load3(slot + 3 * W));
          const V3 sum = {s.x + mt.x, s.y + mt.y, s.z + mt.z};
          s = ragged ? select(live(deg, k), sum, s) : sum;
        }
        if (L.weight > 0) {
          const V3 mk = match(r, guide, guide_turn);
          s = {s.x + h * mk.x, s.y + h * mk.y, s.z + h * mk.z};
        }
        s = tangent(s, nv);
        const D len = sqrt(dot(s, s));
        r = select((M)(len > degenerate_length), scaled(s, 1.0 / len), r);
      }

      for (int l = 0; l < lanes; ++l) {
        L.Wf[v[l]] = L.types[v[l]] != 0 ? L.C[v[l]] : Vec3{r.x[l], r.y[l], r.z[l]};
      }
    }
    for (std::size_t i = 0; i < colour.vertices.size(); ++i) {
      if (colour.offsets[i + 1] - colour.offsets[i] > max_lane_degree) update_orientation_alone(colour, i, L);
    }
  }
};

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx512f"))) void sweep_positions_avx512(const Colour& colour, const std::int64_t* order, const PositionView& view,
                                                              PairingCache cache, std::vector<double>& scratch) {
  Lanes<8>::positions(colour, order, view, cache, scratch);
}

__attribute__((target("avx512f"))) void sweep_orientation_avx512(const Colour& colour, const std::int64_t* order, const OrientationView& view,
                                                                std::vector<double>& scratch) {
  Lanes<8>::orientation(colour, order, view, scratch);
}

__attribute__((target("avx2"))) void sweep_positions_avx2(const Colour& colour, const std::int64_t* order, const PositionView& view,
                                                          PairingCache cache, std::vector<double>& scratch) {
  Lanes<4>::positions(colour, order, view, cache, scratch);
}

__attribute__((target("avx2"))) void sweep_orientation_avx2(const Colour& colour, const std::int64_t* order, const OrientationView& view,
                                                            std::vector<double>& scratch) {
  Lanes<4>::orientation(colour, order, view, scratch);
}

bool have_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}

bool have_avx512() {
  static const bool avx512 = __builtin_cpu_supports("avx512f");
  return avx512;
}

#else
// Elsewhere only the two-lane kernels are built.
void sweep_positions_avx512(const Colour& c, const std::int64_t* o, const PositionView& v, PairingCache p, std::vector<double>& s) { Lanes<2>::positions(c, o, v, p, s); }
void sweep_orientation_avx512(const Colour& c, const std::int64_t* o, const OrientationView& v, std::vector<double>& s) { Lanes<2>::orientation(c, o, v, s); }
void sweep_positions_avx2(const Colour& c, const std::int64_t* o, const PositionView& v, PairingCache p, std::vector<double>& s) { Lanes<2>::positions(c, o, v, p, s); }
void sweep_orientation_avx2(const Colour& c, const std::int64_t* o, const OrientationView& v, std::vector<double>& s) { Lanes<2>::orientation(c, o, v, s); }

bool have_avx2() {
  return false;
}

bool have_avx512() {
  return false;
}
#endif

void sweep_positions_base(const Colour& colour, const std::int64_t* order, const PositionView& view,
                          PairingCache cache, std::vector<double>& scratch) {
  Lanes<2>::positions(colour, order, view, cache, scratch);
}

void sweep_orientation_base(const Colour& colour, const std::int64_t* order, const OrientationView& view, std::vector<double>& scratch) {
  Lanes<2>::orientation(colour, order, view, scratch);
}

int forced_width = 0;
bool always_keep_pairings = false;

using PositionSweep = void (*)(const Colour&, const std::int64_t*, const PositionView&, PairingCache,
                               std::vector<double>&);
using OrientationSweep = void (*)(const Colour&, const std::int64_t*, const OrientationView&, std::vector<double>&);

// The positions in a colour class of its vertices, ordered by neighbour count
// (equal counts in class order), so that the vertices sharing vector lanes have
// lists of one length and no lane idles through another's longer list. No two
// vertices of a class are neighbours, so the order within a class does not
// change a single bit. Empty where every vertex of the class has the same count.
std::vector<std::int64_t> lane_order(const Colour& colour) {
  const std::size_t count = colour.vertices.size();
  auto degree = [&](std::size_t i) {
    return std::min(colour.offsets[i + 1] - colour.offsets[i], max_lane_degree + 1);
  };
  bool even = true;
  for (std::size_t i = 1; i < count && even; ++i) even = degree(i) == degree(0);
  if (even) return {};
  std::vector<std::int64_t> start(static_cast<std::size_t>(max_lane_degree) + 3, 0);
  for (std::size_t i = 0; i < count; ++i) start[degree(i) + 1] += 1;
  for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
  std::vector<std::int64_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[start[degree(i)]++] = static_cast<std::int64_t>(i);
  return order;
}

std::vector<std::vector<std::int64_t>> lane_orders(const Level& level) {
  std::vector<std::vector<std::int64_t>> orders;
  orders.reserve(level.colours.size());
  for (const Colour& colour : level.colours) orders.push_back(lane_order(colour));
  return orders;
}

// Every kernel gives the same bits; each phase takes the one that is fastest
// on the CPU at hand (measured: 8 lanes pay off for the positions only).
int position_width() {
#if defined(__x86_64__) || defined(__i386__)
  return forced_width != 0 ? forced_width : have_avx512() ? 8 : have_avx2() ? 4 : 2;
#else
  return 2;  // the only kernel built elsewhere
#endif
}

PositionSweep position_sweep() {
  const int width = position_width();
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
  const int width = forced_width != 0 ? forced_width : have_avx2() ? 4 : 2;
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

    const OrientationView view{level.normals.data(),        level.curvature_dirs.data(),
                               level.curvature_strengths.data(), level.constraint_types.data(),
                               level.constraint_dirs.data(),  curvature_weight,
                               W.data(),                      static_cast<std::int64_t>(n)};
    const OrientationSweep sweep_class = orientation_sweep();
    const auto orders = iterations > 0 ? lane_orders(level) : std::vector<std::vector<std::int64_t>>();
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
  return constrain_point(level, k, q);
}

std::vector<int> sweep_widths() {
  std::vector<int> widths = {2};
  if (have_avx2()) widths.push_back(4);
  if (have_avx512()) widths.push_back(8);
  return widths;
}

void force_sweep_width(int lanes) {
  forced_width = lanes;
}

void force_pairing_cache(bool always) {
  always_keep_pairings = always;
}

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
      const auto orders = lane_orders(level);
      auto order_of = [&](std::size_t c) { return orders[c].empty() ? nullptr : orders[c].data(); };

      // The middle points and pairings are kept from the first sweep for the
      // others, class by class in sweep order, as far as they fit in the memory
      // allowed for them (on the torus of the benchmark: every coarser level
      // whole and two of level 0's four classes); the classes beyond recompute
      // them in every sweep.
      const int width = position_width();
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

namespace {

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
