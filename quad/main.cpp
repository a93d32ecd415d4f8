#include "main.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace quad {
namespace {

constexpr const char* version_text = "kelda-quad 1.0.0 (protocol 1)";

// Counts beyond this could not be held anyway, and below it 3n and 2m (and
// their byte sizes) cannot overflow a 64-bit size.
constexpr double count_limit = 288230376151711744.0;  // 2^58

int fail(std::FILE* out, const std::string& message) {
    std::fprintf(out, "error %s\n", message.c_str());
    std::fflush(out);
    return 1;
}

std::vector<Vec3> vecs(std::vector<double> flat) {
    std::vector<Vec3> result(flat.size() / 3);
    for (std::size_t i = 0; i < result.size(); ++i) result[i] = {flat[3 * i], flat[3 * i + 1], flat[3 * i + 2]};
    return result;
}

void write_vecs(std::FILE* out, const std::vector<Vec3>& list) {
    for (const Vec3& v : list) {
        const double values[3] = {v.x, v.y, v.z};
        write_f64(out, values, 3);
    }
}

// An absent count (default -1), a negative or non-finite one and one too large
// to hold are refused rather than turned into an unusable size.
bool to_count(double value, std::uint64_t& count) {
    if (!(value > -1.0) || !(value < count_limit)) return false;
    count = static_cast<std::uint64_t>(std::trunc(value));
    return true;
}

// Truncated toward zero and wrapped modulo 2^64; a NaN seed is 0 and values
// beyond the 64-bit range saturate.
std::uint64_t to_seed(double value) {
    if (std::isnan(value)) return 0;
    double t = std::trunc(value);
    if (t >= 18446744073709551616.0) return UINT64_MAX;
    if (t < -9223372036854775808.0) return static_cast<std::uint64_t>(INT64_MIN);
    if (t < 0) return static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
    return static_cast<std::uint64_t>(t);
}

// Truncated toward zero, saturated to the 32-bit range; a NaN count is 0.
std::int32_t to_iterations(double value) {
    if (std::isnan(value)) return 0;
    double t = std::trunc(value);
    if (t >= 2147483647.0) return INT32_MAX;
    if (t <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(t);
}

}  // namespace

bool read_request(std::FILE* in, Request& request, std::string& error) {
    Header& header = request.header;
    if (!read_header(in, header, error)) return false;
    if (header.command != "field") {
        error = "unknown command " + header.command;
        return false;
    }
    const double n_value = header.num("n", -1);
    const double m_value = header.num("m", -1);
    request.scales = header.list("scales");
    const std::vector<double> flags = header.list("spacing");
    if (flags.size() != request.scales.size()) {
        error = "spacing needs one flag per scale";
        return false;
    }
    std::uint64_t n = 0;
    std::uint64_t m = 0;
    if (!to_count(n_value, n)) {
        error = "vertex count out of range";
        return false;
    }
    if (!to_count(m_value, m)) {
        error = "edge count out of range";
        return false;
    }

    std::vector<double> positions, normals, areas, constraint_dirs, curvature_dirs, strengths;
    std::vector<std::int64_t> edges, types;
    if (!read_f64(in, positions, 3 * n) || !read_f64(in, normals, 3 * n) || !read_f64(in, areas, n) ||
        !read_i64(in, edges, 2 * m) || !read_i64(in, types, n) || !read_f64(in, constraint_dirs, 3 * n) ||
        !read_f64(in, curvature_dirs, 3 * n) || !read_f64(in, strengths, n)) {
        error = "truncated request";
        return false;
    }
    request.spacings.assign(request.scales.size(), {});
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i] != 0 && !read_f64(in, request.spacings[i], n)) {
            error = "truncated spacing";
            return false;
        }
    }

    Level& level = request.level0;
    level.edges.resize(m);
    const std::int64_t count = static_cast<std::int64_t>(n);
    for (std::uint64_t i = 0; i < m; ++i) {
        std::int64_t a = edges[2 * i];
        std::int64_t b = edges[2 * i + 1];
        if (a < 0 || b < 0 || a >= count || b >= count) {
            error = "edge index out of range";
            return false;
        }
        level.edges[i] = {a, b};
    }
    std::vector<std::int64_t>().swap(edges);
    level.positions = vecs(std::move(positions));
    level.normals = vecs(std::move(normals));
    level.constraint_dirs = vecs(std::move(constraint_dirs));
    level.curvature_dirs = vecs(std::move(curvature_dirs));
    level.areas = std::move(areas);
    level.curvature_strengths = std::move(strengths);
    level.constraint_types = std::move(types);

    request.seed = to_seed(header.num("seed", 0));
    request.orientation_iterations = to_iterations(header.num("orientation_iterations", 24));
    request.position_iterations = to_iterations(header.num("position_iterations", 24));
    request.curvature_weight = header.num("curvature_weight", 0.3);
    return true;
}

void release_orientation_inputs(std::vector<Level>& levels) {
    for (Level& level : levels) {
        std::vector<Vec3>().swap(level.curvature_dirs);
        std::vector<double>().swap(level.curvature_strengths);
        // From here on a constraint direction is read only for a vertex that
        // slides along it; a level without such a vertex gives its list back.
        const auto& types = level.constraint_types;
        if (std::find(types.begin(), types.end(), std::int64_t{1}) == types.end()) {
            std::vector<Vec3>().swap(level.constraint_dirs);
        }
    }
}

int serve(int argc, char** argv, std::FILE* in, std::FILE* out) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::fprintf(out, "%s\n", version_text);
        std::fflush(out);
        return 0;
    }
    // Running out of memory is one error line, never an abort with text on
    // standard error. Nothing of the answer is written before the last solve.
    try {
        set_binary(in);
        set_binary(out);
        Request request;
        std::string error;
        if (!read_request(in, request, error)) return fail(out, error);

        std::vector<Level> levels = hierarchy(std::move(request.level0), 30, 16);
        std::vector<std::vector<Vec3>> orientation =
            solve_orientation(levels, request.orientation_iterations, request.curvature_weight, request.seed);
        release_orientation_inputs(levels);
        std::vector<std::vector<Vec3>> positions;
        for (std::size_t i = 0; i < request.scales.size(); ++i) {
            set_spacing(levels, request.spacings[i]);
            positions.push_back(
                solve_positions(levels, orientation, request.scales[i], request.position_iterations, request.seed));
        }

        std::fprintf(out, "ok levels=%zu\n", levels.size());
        write_vecs(out, orientation[0]);
        for (const auto& field : positions) write_vecs(out, field);
        std::fflush(out);
        return 0;
    } catch (const std::bad_alloc&) {
        return fail(out, "out of memory");
    } catch (const std::length_error&) {
        return fail(out, "out of memory");
    }
}

}  // namespace quad
