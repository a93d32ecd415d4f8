// The 4-lane sweep kernels. This file is compiled for AVX2 (see
// quad/CMakeLists.txt) and is entered only on CPUs that have it; the floating-
// point options are those of the rest of the module, so the bits are the same.
#include "sweep.h"

namespace quad::sweeps {

void positions_avx2(const LaneClass& lane_class, const SweepStep& step, const PositionView& view, PairingCache cache,
                    std::vector<double>& scratch) {
    Lanes<4>::positions(lane_class, step, view, cache, scratch);
}

void orientation_avx2(const LaneClass& lane_class, const SweepStep& step, const OrientationView& view,
                      std::vector<double>& scratch) {
    Lanes<4>::orientation(lane_class, step, view, scratch);
}

void round_avx2(std::size_t count, const double* t_i, const double* t_j, const double* s, double* i, double* j) {
    Lanes<4>::round(count, t_i, t_j, s, i, j);
}

void round_frames_avx2(std::size_t count, const Vec3* m, const Vec3* y, const Vec3* o, const Vec3* t, const double* s,
                       double* i, double* j, bool* sure) {
    Lanes<4>::round_frames(count, m, y, o, t, s, i, j, sure);
}

}  // namespace quad::sweeps
