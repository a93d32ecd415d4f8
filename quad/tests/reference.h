// A plain transcription of kelda-quad's hierarchy and solvers: each rule
// written out in the order it is stated, on plain data structures of its own
// (no renumbering, no grouping of vertices into vector lanes, nothing kept from
// one sweep to the next). With the tool it shares only the request reader and
// the answer writer, so that the two can disagree. The differential tests hold
// the tool to it byte for byte, and the benchmark measures the tool's speed
// against it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "field.h"

namespace quadref {

struct Vec {
    double x;
    double y;
    double z;
};

struct Colour {
    std::vector<std::int64_t> vertices;
    std::vector<std::int64_t> offsets;
    std::vector<std::int64_t> neighbours;
};

struct Level {
    std::vector<Vec> positions;
    std::vector<Vec> normals;
    std::vector<Vec> constraint_dirs;
    std::vector<Vec> curvature_dirs;
    std::vector<double> areas;
    std::vector<double> curvature_strengths;
    std::vector<double> vertex_spacing;
    std::vector<std::pair<std::int64_t, std::int64_t>> edges;
    std::vector<std::int64_t> constraint_types;
    std::vector<std::int64_t> parents;
    std::vector<Colour> colours;
};

using Field = std::vector<Vec>;

// Level 0 as the shared request reader assembled it, copied into this
// transcription's own record.
Level level0_of(const quad::Level& read);

std::vector<Level> hierarchy(Level level, std::uint64_t min_vertices, std::uint64_t max_levels);
std::vector<Field> solve_orientation(const std::vector<Level>& levels, std::int32_t iterations, double curvature_weight,
                                     std::uint64_t seed);
void set_spacing(std::vector<Level>& levels, const std::vector<double>& spacing);
Field solve_positions(const std::vector<Level>& levels, const std::vector<Field>& fields, double scale,
                      std::int32_t iterations, std::uint64_t seed);

// The status line and the fields, through the shared answer writer.
void write_answer(std::FILE* out, std::size_t level_count, const Field& orientation,
                  const std::vector<Field>& positions);

// One whole run on a request (without the version option): the answer or the
// error line on `out`; returns the exit status.
int serve(std::FILE* in, std::FILE* out);

}  // namespace quadref
