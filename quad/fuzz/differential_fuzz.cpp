// Differential fuzz entry point: the fuzz bytes are turned into a small valid
// request (graph, per-vertex values, scales, spacings, seed, sweeps, curvature
// weight) and a vector width; the tool and the plain transcription
// (tests/reference.cpp) must answer it with the same bytes. The first
// difference aborts the run, with the offset on standard error.
//
// Build and run like the request fuzzer (see request_fuzz.cpp):
//   cmake --build build-fuzz --target quad_differential_fuzz
//   build-fuzz/quad/quad_differential_fuzz -max_len=4096 work/ quad/fuzz/differential/
// Keep every difference found in quad/fuzz/differential/; the test
// quad.differential_corpus_replay replays that folder with the normal compiler.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "driver.h"
#include "reference.h"

namespace {

// Reads the fuzz bytes front to back; zeros once they run out.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = (v << 8) | byte();
        return v;
    }
    // Mostly small finite values on a coarse grid, sometimes a value that
    // stresses the arithmetic.
    double value() {
        const std::uint8_t kind = byte();
        const double plain = static_cast<double>(static_cast<std::int8_t>(byte())) / 32.0;
        if (kind < 232) return plain;
        switch (kind % 12) {
            case 0:
                return 0.0;
            case 1:
                return -0.0;
            case 2:
                return std::numeric_limits<double>::infinity();
            case 3:
                return -std::numeric_limits<double>::infinity();
            case 4:
                return std::numeric_limits<double>::quiet_NaN();
            case 5:
                return 1e-300;
            case 6:
                return 1e300;
            case 7:
                return 5e-324;
            case 8:
                return plain * 1e-13;
            default: {
                const std::uint64_t bits = u64();
                double any;
                std::memcpy(&any, &bits, sizeof any);
                return any;
            }
        }
    }
};

std::string raw(const void* data, std::size_t bytes) { return std::string(static_cast<const char*>(data), bytes); }

std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A request that passes every check of the reader.
std::string request_from(Bytes& in) {
    const std::uint8_t size_kind = in.byte();
    // Mostly graphs of one to three levels; now and then one of many.
    const std::size_t n = size_kind < 200 ? in.byte() % 72 : 60 + (in.byte() << 2 | in.byte() % 4) % 400;
    const std::size_t m = n == 0 ? 0 : (in.byte() % 4 == 0 ? in.byte() % 8 : n + in.byte() % (2 * n + 1));
    const bool unit_normals = in.byte() % 4 != 0;

    std::vector<double> positions(3 * n), normals(3 * n), areas(n), constraint_dirs(3 * n), curvature_dirs(3 * n),
        strengths(n);
    std::vector<std::int64_t> edges(2 * m), types(n);
    for (std::size_t v = 0; v < n; ++v) {
        // Positions near a jittered line so that neighbours are near each other.
        positions[3 * v] = 0.1 * static_cast<double>(v) + in.value() * 0.05;
        positions[3 * v + 1] = in.value();
        positions[3 * v + 2] = in.value() * 0.25;
        double normal[3] = {in.value(), in.value(), in.value() + 1.0};
        const double len = std::sqrt((normal[0] * normal[0] + normal[1] * normal[1]) + normal[2] * normal[2]);
        for (int k = 0; k < 3; ++k) {
            normals[3 * v + k] = unit_normals && len > 0 && std::isfinite(len) ? normal[k] / len : normal[k];
        }
        areas[v] = in.byte() < 240 ? 0.01 + std::fabs(in.value()) * 0.1 : in.value();
        const std::uint8_t type = in.byte();
        types[v] = type < 128   ? 0
                   : type < 250 ? static_cast<std::int64_t>(type % 6) - 2
                                : static_cast<std::int64_t>(in.u64());
        for (int k = 0; k < 3; ++k) constraint_dirs[3 * v + k] = in.value();
        for (int k = 0; k < 3; ++k) curvature_dirs[3 * v + k] = in.value();
        strengths[v] = in.byte() < 240 ? std::fabs(in.value()) : in.value();
    }
    for (std::size_t e = 0; e < m; ++e) {
        // Mostly near pairs (a mesh-like graph); also far ones, self-pairs,
        // repeats and reversed pairs, as the bytes fall.
        const std::size_t a = in.byte() % n;
        const std::uint8_t step = in.byte();
        const std::size_t b = step < 200 ? (a + 1 + step % 4) % n : in.byte() % n;
        const bool reversed = in.byte() % 2 == 1;
        edges[2 * e] = static_cast<std::int64_t>(reversed ? b : a);
        edges[2 * e + 1] = static_cast<std::int64_t>(reversed ? a : b);
    }

    static const double scale_table[] = {0.25, 0.1, 0.5, 1.0, 0.0, -0.3, 0.07, 2.0};
    const std::size_t scale_count = in.byte() % 4;
    std::string scales, flags;
    std::vector<std::vector<double>> spacings;
    for (std::size_t i = 0; i < scale_count; ++i) {
        const std::uint8_t pick = in.byte();
        const double scale = pick < 224 ? scale_table[pick % 8] : in.value();
        const bool flagged = in.byte() % 3 == 0;
        scales += (i ? "," : "") + number(scale);
        flags += (i ? "," : "") + std::string(flagged ? "1" : "0");
        if (flagged) {
            std::vector<double> spacing(n);
            for (double& s : spacing) s = in.byte() < 240 ? 0.05 + std::fabs(in.value()) * 0.2 : in.value();
            spacings.push_back(spacing);
        }
    }
    static const double weight_table[] = {0.3, 0.0, -1.0, 2.0, 0.05, 10.0};
    const std::uint8_t weight_pick = in.byte();
    const double weight = weight_pick < 250 ? weight_table[weight_pick % 6] : in.value();
    const int orientation_iterations = static_cast<int>(in.byte() % 8) - 1;
    const int position_iterations = static_cast<int>(in.byte() % 8) - 1;
    const std::uint64_t seed = in.u64();

    std::string header =
        "kelda-quad 1 field n=" + std::to_string(n) + " m=" + std::to_string(m) + " seed=" + std::to_string(seed) +
        " orientation_iterations=" + std::to_string(orientation_iterations) +
        " position_iterations=" + std::to_string(position_iterations) + " curvature_weight=" + number(weight);
    if (scale_count > 0) header += " scales=" + scales + " spacing=" + flags;
    std::string bytes = header + "\n";
    bytes += raw(positions.data(), positions.size() * 8);
    bytes += raw(normals.data(), normals.size() * 8);
    bytes += raw(areas.data(), areas.size() * 8);
    bytes += raw(edges.data(), edges.size() * 8);
    bytes += raw(types.data(), types.size() * 8);
    bytes += raw(constraint_dirs.data(), constraint_dirs.size() * 8);
    bytes += raw(curvature_dirs.data(), curvature_dirs.size() * 8);
    bytes += raw(strengths.data(), strengths.size() * 8);
    for (const auto& s : spacings) bytes += raw(s.data(), s.size() * 8);
    return bytes;
}

template <typename Run>
std::string answer(const std::string& input, Run run) {
    std::FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "rb");
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    if (in == nullptr || out == nullptr) std::abort();
    run(in, out);
    std::fclose(out);
    std::fclose(in);
    std::string bytes(buffer, size);
    std::free(buffer);
    return bytes;
}

// Two NaNs count as the same value (IEEE 754 leaves the sign and payload of a
// NaN result to the order of the operands); every other bit counts.
bool same_answer(const std::string& a, const std::string& b, std::size_t& at) {
    const std::size_t eol = a.find('\n');
    if (a.size() != b.size() || eol == std::string::npos || a.compare(0, eol + 1, b, 0, eol + 1) != 0) {
        at = 0;
        return a == b;
    }
    for (at = eol + 1; at + 8 <= a.size(); at += 8) {
        double x, y;
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        if (std::memcmp(&x, &y, 8) != 0 && !(std::isnan(x) && std::isnan(y))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in{data, size};
    const std::vector<int> widths = quad::detail::sweep_widths();
    const int width = widths[in.byte() % widths.size()];
    const std::uint8_t choices = in.byte();
    const bool keep_pairings = (choices & 1) != 0;
    const bool wide = (choices & 2) != 0;
    const int step_groups = (choices & 4) != 0 ? 1 + (choices >> 3) % 4 : 0;
    // Without forced steps, the same bits lower the least level laid out for
    // waves (0: the default), so that small graphs are laid out so too.
    const std::size_t waved =
        (choices & 4) == 0 && (choices >> 3) % 4 != 0 ? std::size_t{4} << (2 * ((choices >> 3) % 4)) : 0;
    const int waves = (choices >> 5) % 4;  // 0: the default
    const bool portable = (choices & 128) != 0;
    const std::string request = request_from(in);

    quad::detail::force_sweep_width(width);
    quad::detail::force_pairing_cache(keep_pairings);
    quad::detail::force_wide_numbers(wide);
    quad::detail::force_step_groups(step_groups);
    quad::detail::force_wave_sweeps(waves);
    quad::detail::force_waved_vertices(waved);
    quad::detail::force_portable_hierarchy(portable);
    char program[] = "kelda-quad";
    char* argv[] = {program, nullptr};
    const std::string tool = answer(request, [&](std::FILE* i, std::FILE* o) { return quad::serve(1, argv, i, o); });
    const std::string plain = answer(request, quadref::serve);
    std::size_t at = 0;
    if (!same_answer(tool, plain, at)) {
        std::fprintf(stderr,
                     "answers differ at byte %zu of %zu (%d lanes%s%s, steps of %d groups, waves of %d from %zu "
                     "vertices%s)\n",
                     at, plain.size(), width, keep_pairings ? ", pairings kept" : "", wide ? ", 64-bit numbers" : "",
                     step_groups, waves, waved, portable ? ", portable hierarchy" : "");
        std::abort();
    }
    return 0;
}
