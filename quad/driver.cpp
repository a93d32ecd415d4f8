#include "driver.h"

#include <malloc.h>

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
    const double n_value = header.num("n", request_default::count);
    const double m_value = header.num("m", request_default::count);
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

    // Straight into level 0: the arrays are read in their final form, each
    // byte touched once; the edges in 32 bits where the vertex count allows.
    Level& level = request.level0;
    const bool narrow = n <= UINT32_MAX;
    bool edges_in_range = true;
    auto read_edges = [&] {
        return narrow ? read_narrow_pairs(in, level.narrow_edges, m, n, edges_in_range)
                      : read_pairs(in, level.edges, m);
    };
    if (!read_items(in, level.positions, n) || !read_items(in, level.normals, n) || !read_f64(in, level.areas, n) ||
        !read_edges() || !read_i64(in, level.constraint_types, n) || !read_items(in, level.constraint_dirs, n) ||
        !read_items(in, level.curvature_dirs, n) || !read_f64(in, level.curvature_strengths, n)) {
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

    const std::int64_t count = static_cast<std::int64_t>(n);
    for (const auto& [a, b] : level.edges) {
        if (a < 0 || b < 0 || a >= count || b >= count) edges_in_range = false;
    }
    if (!edges_in_range) {
        error = "edge index out of range";
        return false;
    }

    request.seed = to_seed(header.num("seed", request_default::seed));
    request.orientation_iterations = to_iterations(header.num("orientation_iterations", request_default::iterations));
    request.position_iterations = to_iterations(header.num("position_iterations", request_default::iterations));
    request.curvature_weight = header.num("curvature_weight", request_default::curvature_weight);
    return true;
}

// A 3-vector is its three binary64 values in order, so the field goes out in
// blocks gathered into the request's order.
static_assert(sizeof(Vec3) == 3 * sizeof(double));
void write_field(std::FILE* out, const std::vector<Vec3>& field, const std::vector<std::int64_t>& to_new) {
    constexpr std::size_t chunk = std::size_t{1} << 14;
    std::vector<Vec3> block;
    for (std::size_t i = 0; i < to_new.size(); i += chunk) {
        const std::size_t end = std::min(to_new.size(), i + chunk);
        block.clear();
        for (std::size_t j = i; j < end; ++j) block.push_back(field[static_cast<std::size_t>(to_new[j])]);
        std::fwrite(block.data(), sizeof(Vec3), block.size(), out);
    }
}

std::vector<double> in_level_order(const std::vector<double>& list, const std::vector<std::int64_t>& to_new) {
    if (list.size() != to_new.size()) return list;
    std::vector<double> moved(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) moved[static_cast<std::size_t>(to_new[i])] = list[i];
    return moved;
}

void release_unconstrained(std::vector<Level>& levels) {
    for (Level& level : levels) {
        const auto& types = level.constraint_types;
        if (std::all_of(types.begin(), types.end(), [](std::int64_t t) { return t == 0; })) {
            std::vector<Vec3>().swap(level.constraint_dirs);
        }
    }
}

void release_unspaced_areas(std::vector<Level>& levels, const std::vector<std::vector<double>>& spacings) {
    if (std::any_of(spacings.begin(), spacings.end(), [](const std::vector<double>& s) { return !s.empty(); })) {
        return;
    }
    for (Level& level : levels) std::vector<double>().swap(level.areas);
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
        // The position solves read the codes only where a vertex is pinned or
        // slides; without one the level's codes go back too (an empty list
        // reads as a level where nothing is held).
        if (std::none_of(types.begin(), types.end(), [](std::int64_t t) { return t == 1 || t == 2; })) {
            std::vector<std::int64_t>().swap(level.constraint_types);
        }
    }
#if defined(__GLIBC__)
    // The levels were built on the heap (see `hierarchy`); its freed pages go
    // back only when asked.
    malloc_trim(0);
#endif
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

        std::vector<Level> levels = hierarchy(std::move(request.level0), min_vertices, max_levels);
        release_unconstrained(levels);
        release_unspaced_areas(levels, request.spacings);
        const std::vector<std::int64_t> to_new = group_classes(levels, 0);
        plan_sweeps(levels, true);
        std::vector<std::vector<Vec3>> orientation =
            solve_orientation(levels, request.orientation_iterations, request.curvature_weight, request.seed, true);
        release_orientation_inputs(levels);
        std::vector<std::vector<Vec3>> positions;
        for (std::size_t i = 0; i < request.scales.size(); ++i) {
            set_spacing(levels, in_level_order(request.spacings[i], to_new));
            positions.push_back(
                solve_positions(levels, orientation, request.scales[i], request.position_iterations, request.seed));
        }

        std::fprintf(out, "ok levels=%zu\n", levels.size());
        write_field(out, orientation[0], to_new);
        for (const auto& field : positions) write_field(out, field, to_new);
        std::fflush(out);
        return 0;
    } catch (const std::bad_alloc&) {
        return fail(out, "out of memory");
    } catch (const std::length_error&) {
        return fail(out, "out of memory");
    }
}

}  // namespace quad
