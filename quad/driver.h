// The request driver of kelda-quad: one request on the input stream, one
// answer (or one error line) on the output stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "field.h"
#include "io.h"

namespace quad {

// The bounds the driver gives the hierarchy: a level of at most `min_vertices`
// vertices is not coarsened further, and no more than `max_levels` levels are
// built. They are fixed, not part of the request.
constexpr std::uint64_t min_vertices = 30;
constexpr std::uint64_t max_levels = 16;

// What an absent header key stands for.
namespace request_default {
constexpr double count = -1;  // `n` and `m`: no usable count, refused
constexpr double seed = 0;
constexpr double iterations = 24;  // `orientation_iterations` and `position_iterations`
constexpr double curvature_weight = 0.3;
}  // namespace request_default

// Everything a run takes from its request, checked and with level 0 assembled.
struct Request {
    Header header;
    std::vector<double> scales;
    std::vector<std::vector<double>> spacings;  // one per scale; empty when its flag is 0
    Level level0;
    std::uint64_t seed = static_cast<std::uint64_t>(request_default::seed);
    std::int32_t orientation_iterations = static_cast<std::int32_t>(request_default::iterations);
    std::int32_t position_iterations = static_cast<std::int32_t>(request_default::iterations);
    double curvature_weight = request_default::curvature_weight;
};

// Reads the header and the whole payload and runs every check of the request,
// in the order the protocol fixes; on failure `error` holds the message.
bool read_request(std::FILE* in, Request& request, std::string& error);

// Level 0 is numbered class by class for the sweeps (`group_classes`); a
// list in the request's order is put in that order, and an answer field back
// into the request's order as it is written. `to_new` gives each request
// vertex's number in level 0.
std::vector<double> in_level_order(const std::vector<double>& list, const std::vector<std::int64_t>& to_new);
void write_field(std::FILE* out, const std::vector<Vec3>& field, const std::vector<std::int64_t>& to_new);

// Releases the constraint directions of every level without a constrained
// vertex: once the hierarchy is built, only a constrained vertex's is read.
void release_unconstrained(std::vector<Level>& levels);

// Releases the areas of every level when no scale has a per-vertex spacing:
// once the hierarchy is built, only the spacing's mean down the levels reads them.
void release_unspaced_areas(std::vector<Level>& levels, const std::vector<std::vector<double>>& spacings);

// Releases what only the orientation solve reads (the curvature guide of every
// level, and the constraint directions of levels without a sliding vertex), so
// that the position solves run in less memory.
void release_orientation_inputs(std::vector<Level>& levels);

// Sets how the process takes memory from the system (memory.cpp): large blocks
// from a region of its own, on small pages, their pages kept for the next.
void tune_memory();

// The whole run; returns the exit status.
int serve(int argc, char** argv, std::FILE* in, std::FILE* out);

}  // namespace quad
