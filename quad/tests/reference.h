// The reference solvers (see reference.cpp).
#pragma once

#include "field.h"

namespace quadref {

std::vector<std::vector<quad::Vec3>> solve_orientation(std::vector<quad::Level>& levels, std::int32_t iterations,
                                                       double curvature_weight, std::uint64_t seed);
std::vector<quad::Vec3> solve_positions(std::vector<quad::Level>& levels,
                                        const std::vector<std::vector<quad::Vec3>>& fields, double scale,
                                        std::int32_t iterations, std::uint64_t seed);

}  // namespace quadref
