// The plain transcription of the hierarchy and the solvers (see reference.cpp).
#pragma once

#include "field.h"

namespace quadref {

std::vector<quad::Level> hierarchy(quad::Level level, std::uint64_t min_vertices, std::uint64_t max_levels);
std::vector<std::vector<quad::Vec3>> solve_orientation(std::vector<quad::Level>& levels, std::int32_t iterations,
                                                       double curvature_weight, std::uint64_t seed);
void set_spacing(std::vector<quad::Level>& levels, const std::vector<double>& spacing);
std::vector<quad::Vec3> solve_positions(std::vector<quad::Level>& levels,
                                        const std::vector<std::vector<quad::Vec3>>& fields, double scale,
                                        std::int32_t iterations, std::uint64_t seed);

}  // namespace quadref
