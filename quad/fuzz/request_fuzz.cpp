// Fuzz entry point for the request reader: any bytes on standard input must end
// in an answer or in one error line, never in a crash, a hang or a write to
// standard error.
//
// Build and run (needs clang with libFuzzer, e.g. Debian's clang and
// libclang-rt-14-dev):
//   CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DQUAD_FUZZ=ON -DTALVO_BUILD_TESTS=OFF
//   cmake --build build-fuzz --target quad_request_fuzz
//   build-fuzz/quad/quad_request_fuzz -max_len=32768 work/ quad/fuzz/corpus/
// Keep every crash found in quad/fuzz/corpus/; the test quad.fuzz_corpus_replay
// replays that folder with the normal compiler.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <string>

#include "driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::FILE* in = size == 0 ? std::fopen("/dev/null", "rb") : fmemopen(bytes.data(), size, "rb");
    if (in == nullptr) return 0;
    quad::Request request;
    std::string error;
    if (quad::read_request(in, request, error)) {
        // The solve runs on small requests with few sweeps: the reader is what is
        // searched here, the solvers only have to take whatever it lets through.
        if (request.level0.positions.size() <= 4096) {
            std::vector<quad::Level> levels =
                quad::hierarchy(std::move(request.level0), quad::min_vertices, quad::max_levels);
            auto orientation = quad::solve_orientation(levels, std::min(request.orientation_iterations, 2),
                                                       request.curvature_weight, request.seed);
            for (std::size_t i = 0; i < request.scales.size() && i < 4; ++i) {
                quad::set_spacing(levels, request.spacings[i]);
                quad::solve_positions(levels, orientation, request.scales[i], std::min(request.position_iterations, 2),
                                      request.seed);
            }
        }
    } else if (error.empty()) {
        std::abort();  // every refusal carries its message
    }
    std::fclose(in);
    return 0;
}
