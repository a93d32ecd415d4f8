// The whole answer to one request, as recorded once: a change to any bit of the
// tool's arithmetic or order of work shows here even where the transcription
// (differential_test.cpp) would change with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mesh.h"

namespace {

std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

std::vector<double> ramp(std::size_t n, double low, double high) {
    std::vector<double> s(n);
    for (std::size_t i = 0; i < n; ++i) s[i] = low + (high - low) * static_cast<double>(i) / static_cast<double>(n);
    return s;
}

TEST(Golden, AnswerBytesAreTheRecordedOnes) {
    quadtest::Mesh mesh = quadtest::torus(60, 40, 3, 1.2);
    mesh.types[7] = 1;
    mesh.constraint_dirs[3 * 7 + 2] = 1;
    mesh.types[100] = 2;
    std::string header = "kelda-quad 1 field n=2400 m=" + std::to_string(mesh.edge_count()) +
                         " scales=0.15,0.4 spacing=0,1 seed=42 orientation_iterations=12 position_iterations=16";
    quadtest::Answer a = quadtest::serve(quadtest::request(header, mesh, {ramp(2400, 0.3, 0.5)}));
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(a.out.size(), 12 + 24 * 2400 * 3u);
    EXPECT_EQ(a.out.substr(0, 12), "ok levels=8\n");
    EXPECT_EQ(fnv1a(a.out), 0x6322a8f9ffe3b168ULL) << std::hex << fnv1a(a.out);
}

}  // namespace
