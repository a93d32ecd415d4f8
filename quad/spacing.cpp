// Per-scale spacing: one scale's per-vertex lattice step, carried down the levels.
#include <algorithm>

#include "field.h"
#include "vec3.h"

namespace quad {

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

}  // namespace quad
