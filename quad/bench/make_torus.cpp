// Writes a kelda-quad request for a triangulated torus of nu x nv vertices to
// standard output, for the benchmark.
//   quad_make_torus <nu> <nv> [scales] [extra header items...]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <nu> <nv> [scales] [key=value...]\n", argv[0]);
        return 2;
    }
    const long nu = std::atol(argv[1]);
    const long nv = std::atol(argv[2]);
    // Each comma in `scales` adds one more "0", so `flags` holds one entry per scale: "0.01,0.02"
    // gives "0,0".
    const std::string scales = argc > 3 ? argv[3] : "0.01";
    std::string flags;
    for (char c : scales)
        if (c == ',') flags += "0,";
    flags += "0";
    const std::uint64_t n = static_cast<std::uint64_t>(nu) * nv;
    // Each vertex starts three edges, to (i+1, j), (i, j+1) and the diagonal (i+1, j+1), so with
    // wrap-around there are exactly 3n edges.
    const std::uint64_t m = 3 * n;
    const double major = 1.0, minor = 0.35, pi = 3.141592653589793;

    std::string header = "kelda-quad 1 field n=" + std::to_string(n) + " m=" + std::to_string(m) + " scales=" + scales +
                         " spacing=" + flags + " seed=1";
    for (int i = 4; i < argc; ++i) header += std::string(" ") + argv[i];
    std::printf("%s\n", header.c_str());

    std::vector<double> pos, nor, area, cdir, kdir, strength;
    pos.reserve(3 * n);
    nor.reserve(3 * n);
    for (long i = 0; i < nu; ++i) {
        for (long j = 0; j < nv; ++j) {
            // u runs around the major circle and v around the tube; `ring` is the point's distance
            // from the torus axis.
            double u = 2 * pi * i / nu, v = 2 * pi * j / nv, ring = major + minor * std::cos(v);
            pos.insert(pos.end(), {ring * std::cos(u), ring * std::sin(u), minor * std::sin(v)});
            nor.insert(nor.end(), {std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)});
            // The parameter cell (2π/nu)(2π/nv) times the surface's area factor minor·ring.
            area.push_back((2 * pi / nu) * (2 * pi / nv) * minor * ring);
            cdir.insert(cdir.end(), {0.0, 0.0, 0.0});
            // `kdir` is the unit tangent along u; `strength` is |cos v| / ring, which is zero on
            // the top and bottom circles of the tube.
            kdir.insert(kdir.end(), {-std::sin(u), std::cos(u), 0.0});
            strength.push_back(std::fabs(std::cos(v)) / ring);
        }
    }
    // Indices wrap modulo nu and nv, so i + 1 past the last row returns to row 0.
    auto id = [&](long i, long j) { return static_cast<std::int64_t>(((i + nu) % nu) * nv + (j + nv) % nv); };
    std::vector<std::int64_t> edges;
    edges.reserve(2 * m);
    for (long i = 0; i < nu; ++i) {
        for (long j = 0; j < nv; ++j) {
            edges.insert(edges.end(), {id(i, j), id(i + 1, j), id(i, j), id(i, j + 1), id(i, j), id(i + 1, j + 1)});
        }
    }
    // Type 0 everywhere and zero `cdir` give a request with no constrained vertex.
    std::vector<std::int64_t> types(n, 0);
    // After the text header, the arrays follow as raw 8-byte values in native byte order, in this
    // fixed order.
    std::fwrite(pos.data(), 8, pos.size(), stdout);
    std::fwrite(nor.data(), 8, nor.size(), stdout);
    std::fwrite(area.data(), 8, area.size(), stdout);
    std::fwrite(edges.data(), 8, edges.size(), stdout);
    std::fwrite(types.data(), 8, types.size(), stdout);
    std::fwrite(cdir.data(), 8, cdir.size(), stdout);
    std::fwrite(kdir.data(), 8, kdir.size(), stdout);
    std::fwrite(strength.data(), 8, strength.size(), stdout);
    return 0;
}
