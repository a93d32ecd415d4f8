/*
 * Builds small test meshes as parallel flat arrays, packs them into request bytes, turns them into
 * a level-0 structure, and runs the in-process driver on in-memory streams. grid, torus and
 * cylinder add every vertex before any edge, because edges name vertices by their index in those
 * arrays. request concatenates the raw bytes of each array after a header line. split_answer takes
 * apart an answer of that same shape: one text line followed by packed 8-byte doubles. run binds a
 * string to a readable stream and captures all output, and serve uses it to call quad::serve with
 * an argv-style list.
 */
#include "mesh.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver.h"

namespace quadtest {

// Appends to every per-vertex array at once, so each array stays in step with areas, whose size is
// vertex_count(). The type starts at 0, both direction triples start at zero and the strength
// starts at 0; torus overwrites some of these afterwards.
void Mesh::add_vertex(quad::Vec3 p, quad::Vec3 n, double area) {
    positions.insert(positions.end(), {p.x, p.y, p.z});
    normals.insert(normals.end(), {n.x, n.y, n.z});
    areas.push_back(area);
    types.push_back(0);
    constraint_dirs.insert(constraint_dirs.end(), {0.0, 0.0, 0.0});
    curvature_dirs.insert(curvature_dirs.end(), {0.0, 0.0, 0.0});
    strengths.push_back(0.0);
}

// Edges are stored flat as index pairs, so edge_count() is half the array size. Indices are not
// checked against vertex_count().
void Mesh::add_edge(std::int64_t a, std::int64_t b) {
    edges.push_back(a);
    edges.push_back(b);
}

Mesh grid(int nx, int ny, double step) {
    Mesh mesh;
    // Vertices are row-major with i fastest: vertex (i, j) sits at (i*step, j*step, 0) with index
    // j*nx + i, and each has the upward normal and area step squared.
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) mesh.add_vertex({i * step, j * step, 0.0}, {0.0, 0.0, 1.0}, step * step);
    auto id = [&](int i, int j) { return static_cast<std::int64_t>(j * nx + i); };
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            if (i + 1 < nx) mesh.add_edge(id(i, j), id(i + 1, j));
            if (j + 1 < ny) mesh.add_edge(id(i, j), id(i, j + 1));
            // Each cell adds right, up and one diagonal edge. Example: a 2 x 2 grid gives the 5
            // edges (0,1), (0,2), (0,3), (1,3), (2,3). A 320 x 320 grid gives 319*320*2 + 319*319
            // = 305921 edges.
            if (i + 1 < nx && j + 1 < ny) mesh.add_edge(id(i, j), id(i + 1, j + 1));
        }
    }
    return mesh;
}

// u runs around the main ring and v around the tube, and vertex (i, j) gets index i*nv + j. The
// area is the torus's parametric area element over one step in u and one step in v.
Mesh torus(int nu, int nv, double major, double minor) {
    Mesh mesh;
    const double pi = 3.141592653589793;
    for (int i = 0; i < nu; ++i) {
        for (int j = 0; j < nv; ++j) {
            double u = 2 * pi * i / nu;
            double v = 2 * pi * j / nv;
            double ring = major + minor * std::cos(v);
            mesh.add_vertex({ring * std::cos(u), ring * std::sin(u), minor * std::sin(v)},
                            {std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)},
                            (2 * pi / nu) * (2 * pi / nv) * minor * ring);
            // The vertex just added gets the unit tangent of its u circle, (-sin u, cos u, 0), as
            // its guide, with strength |cos v| / ring. Its z component keeps the zero written by
            // add_vertex.
            std::size_t k = mesh.vertex_count() - 1;
            mesh.curvature_dirs[3 * k] = -std::sin(u);
            mesh.curvature_dirs[3 * k + 1] = std::cos(u);
            mesh.strengths[k] = std::fabs(std::cos(v)) / ring;
        }
    }
    // Indices wrap in both directions, so every vertex adds three edges of its own and exactly
    // 3*nu*nv edges are added. Example: nu = 40 and nv = 30 give 3600.
    auto id = [&](int i, int j) { return static_cast<std::int64_t>(((i + nu) % nu) * nv + (j + nv) % nv); };
    for (int i = 0; i < nu; ++i) {
        for (int j = 0; j < nv; ++j) {
            mesh.add_edge(id(i, j), id(i + 1, j));
            mesh.add_edge(id(i, j), id(i, j + 1));
            mesh.add_edge(id(i, j), id(i + 1, j + 1));
        }
    }
    return mesh;
}

Mesh cylinder(int around, int along, double radius, double step) {
    Mesh mesh;
    const double pi = 3.141592653589793;
    // Rings stack along z with index j*around + i, and each vertex's area is the arc length
    // between ring neighbours times step.
    for (int j = 0; j < along; ++j) {
        for (int i = 0; i < around; ++i) {
            double u = 2 * pi * i / around;
            mesh.add_vertex({radius * std::cos(u), radius * std::sin(u), j * step}, {std::cos(u), std::sin(u), 0.0},
                            (2 * pi * radius / around) * step);
        }
    }
    auto id = [&](int i, int j) { return static_cast<std::int64_t>(j * around + (i + around) % around); };
    for (int j = 0; j < along; ++j) {
        for (int i = 0; i < around; ++i) {
            mesh.add_edge(id(i, j), id(i + 1, j));
            // Only the around direction wraps, so the last ring gets its edges around the ring but
            // none leading further along.
            if (j + 1 < along) {
                mesh.add_edge(id(i, j), id(i, j + 1));
                mesh.add_edge(id(i, j), id(i + 1, j + 1));
            }
        }
    }
    return mesh;
}

// Reinterprets the array's storage as bytes in the host's byte order; 8 is the element size of
// both double and int64_t.
std::string raw(const std::vector<double>& values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 8);
}

std::string raw(const std::vector<std::int64_t>& values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 8);
}

// The arrays follow the header's newline back to back, with no lengths or separators, in the fixed
// order below. The header's n and m are therefore the only record of where each array ends.
std::string request(const std::string& header, const Mesh& mesh, const std::vector<std::vector<double>>& spacings) {
    std::string bytes = header + "\n";
    bytes += raw(mesh.positions);
    bytes += raw(mesh.normals);
    bytes += raw(mesh.areas);
    bytes += raw(mesh.edges);
    bytes += raw(mesh.types);
    bytes += raw(mesh.constraint_dirs);
    bytes += raw(mesh.curvature_dirs);
    bytes += raw(mesh.strengths);
    // Spacing arrays are appended in the order given, after the eight mesh arrays.
    for (const auto& s : spacings) bytes += raw(s);
    return bytes;
}

quad::Level level0(const Mesh& mesh) {
    quad::Level level;
    auto vecs = [](const std::vector<double>& flat) {
        // Integer division drops any trailing partial triple.
        std::vector<quad::Vec3> out(flat.size() / 3);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = {flat[3 * i], flat[3 * i + 1], flat[3 * i + 2]};
        return out;
    };
    level.positions = vecs(mesh.positions);
    level.normals = vecs(mesh.normals);
    level.constraint_dirs = vecs(mesh.constraint_dirs);
    level.curvature_dirs = vecs(mesh.curvature_dirs);
    level.areas = mesh.areas;
    level.curvature_strengths = mesh.strengths;
    level.constraint_types = mesh.types;
    // Edge pairs are copied as they stand; the builders never add edges to narrow_edges.
    for (std::size_t e = 0; e < mesh.edge_count(); ++e)
        level.edges.emplace_back(mesh.edges[2 * e], mesh.edges[2 * e + 1]);
    return level;
}

Answer run(const std::string& input, const std::function<int(std::FILE*, std::FILE*)>& run) {
    Answer answer;
    // The copy has a trailing NUL and lives until in is closed, so the memory stream never reads
    // freed storage.
    std::vector<char> data(input.begin(), input.end());
    data.push_back('\0');
    // Empty input is read from /dev/null rather than from a zero-length memory stream.
    std::FILE* in = input.empty() ? std::fopen("/dev/null", "rb") : fmemopen(data.data(), input.size(), "rb");
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    answer.status = run(in, out);
    // out must be closed before buffer and size are read, because open_memstream updates them only
    // on flush or close. buffer is freed only after it has been copied into answer.out.
    std::fclose(out);
    std::fclose(in);
    answer.out.assign(buffer, size);
    std::free(buffer);
    return answer;
}

Answer serve(const std::string& input, std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string program = "kelda-quad";
    argv.push_back(program.data());
    for (auto& a : args) argv.push_back(a.data());
    // argv points into program and into the by-value args, and both live until run returns. The
    // trailing nullptr is not counted in argc.
    argv.push_back(nullptr);
    return run(input, [&](std::FILE* in, std::FILE* out) {
        return quad::serve(static_cast<int>(argv.size() - 1), argv.data(), in, out);
    });
}

// Example: "ok levels=3\n" followed by 24 bytes gives the status "ok levels=3" and 3 values. A
// missing newline returns false before anything is written. A body that is not a multiple of 8
// bytes returns false after status_line is set, leaving values untouched.
bool split_answer(const std::string& out, std::string& status_line, std::vector<double>& values) {
    std::size_t eol = out.find('\n');
    if (eol == std::string::npos) return false;
    status_line = out.substr(0, eol);
    std::size_t bytes = out.size() - eol - 1;
    if (bytes % 8 != 0) return false;
    values.resize(bytes / 8);
    std::memcpy(values.data(), out.data() + eol + 1, bytes);
    return true;
}

}  // namespace quadtest
