// The lattice geometry of the position solve: middle points, lattice rounding
// and position constraints, one vertex at a time. The sweep kernels do the same
// arithmetic in vector lanes.
#include <cmath>

#include "field.h"
#include "sweep.h"

namespace quad::detail {

Vec3 middle_point(const Vec3& pa, const Vec3& na, const Vec3& pb, const Vec3& nb) {
    double c = dot(na, nb);
    double m = dot(na, pb) - dot(na, pa);
    double f = dot(nb, pa) - dot(nb, pb);
    double r = 1.0 / ((1.0 - c * c) + 0.0001);
    double la = (2.0 * (m - f * c)) * r;
    double lb = (2.0 * (f - m * c)) * r;
    return {((pa.x + pb.x) * 0.5) - ((la * na.x + lb * nb.x) * 0.25),
            ((pa.y + pb.y) * 0.5) - ((la * na.y + lb * nb.y) * 0.25),
            ((pa.z + pb.z) * 0.5) - ((la * na.z + lb * nb.z) * 0.25)};
}

Vec3 lattice_round(const Vec3& origin, const Vec3& direction, const Vec3& normal, const Vec3& target, double spacing) {
    Vec3 d{target.x - origin.x, target.y - origin.y, target.z - origin.z};
    Vec3 E = cross(normal, direction);
    double i = std::floor((dot(d, direction) / spacing) + 0.5);
    double j = std::floor((dot(d, E) / spacing) + 0.5);
    return {origin.x + ((i * direction.x + j * E.x) * spacing), origin.y + ((i * direction.y + j * E.y) * spacing),
            origin.z + ((i * direction.z + j * E.z) * spacing)};
}

Vec3 constrain(const Level& level, std::uint64_t k, const Vec3& q) { return constrain_point(level, k, q); }

}  // namespace quad::detail
