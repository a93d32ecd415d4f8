// The run as the caller sees it: version line, error lines, answer bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "driver.h"
#include "mesh.h"

namespace {

using quadtest::Answer;
using quadtest::raw;

// Three vertices of a small triangle; `edges` replaces its edge array.
std::string payload(std::vector<std::int64_t> edges = {0, 1, 1, 2, 2, 0}) {
    quadtest::Mesh mesh;
    mesh.add_vertex({0, 0, 0}, {0, 0, 1}, 1);
    mesh.add_vertex({1, 0, 0}, {0, 0, 1}, 1);
    mesh.add_vertex({0, 1, 0}, {0, 0, 1}, 1);
    mesh.edges = std::move(edges);
    // An empty header still leaves one byte, the header's line feed, ahead of the payload;
    // dropping it lets each case prepend its own header line ending in "\n" and then append
    // further bytes.
    std::string bytes = quadtest::request("", mesh);
    return bytes.substr(1);  // without the header's line feed
}

// One double per vertex of the three-vertex payload, 24 bytes in all; taking substr(0, 16) keeps
// two of the three, so the spacing comes up one value short.
std::string spacing3(double a = 1, double b = 1, double c = 1) { return raw(std::vector<double>{a, b, c}); }

// Each case is the complete input and the exact, complete output, so any extra byte or a second
// line fails the comparison.
struct ErrorCase {
    const char* name;
    std::string input;
    std::string line;  // the whole expected answer
};

class ErrorTable : public ::testing::TestWithParam<ErrorCase> {};

// Every case must end with status 1 and exactly one line of text, and never with a partial answer.
TEST_P(ErrorTable, AnswersOneErrorLineWithStatus1) {
    const ErrorCase& c = GetParam();
    Answer a = quadtest::serve(c.input);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.out, c.line);
}

// The counts match the triangle of payload(): 3 vertices and 3 edges, that is 6 indices; cases
// append scale items or the line feed themselves.
const std::string head = "kelda-quad 1 field n=3 m=3";

// The table also fixes the order of the checks. The flag count is checked on the header alone:
// with n=300 and no payload at all, it is the spacing error that appears. A flag of nan or -1 asks
// for a per-vertex spacing just as 1 does. Spacing bytes are read before edge indices are checked,
// because index 3 gives "truncated spacing". An index of 2^32+1, which would be 1 in 32 bits, is
// still refused. Counts are refused where 3n or 2m overflows 64 bits: 3 × 6.2e18 and 2 × 1e19 both
// exceed about 1.8e19.
INSTANTIATE_TEST_SUITE_P(
    Driver, ErrorTable,
    ::testing::Values(
        ErrorCase{"empty_input", "", "error not an kelda-quad request (expected \"kelda-quad 1 <command> ...\")\n"},
        ErrorCase{"bad_item", "kelda-quad 1 field n=3 oops\n", "error bad header item oops\n"},
        ErrorCase{"too_long", std::string(65537, 'k'), "error header line too long\n"},
        ErrorCase{"unknown_command", "kelda-quad 1 mesh n=3\n", "error unknown command mesh\n"},
        ErrorCase{"command_case", "kelda-quad 1 FIELD\n", "error unknown command FIELD\n"},
        ErrorCase{"message_stops_at_zero_byte", std::string("kelda-quad 1 me\0sh\n", 19), "error unknown command me\n"},
        ErrorCase{"scales_without_spacing", "kelda-quad 1 field n=3 m=3 scales=1,2\n",
                  "error spacing needs one flag per scale\n"},
        ErrorCase{"spacing_without_scales", "kelda-quad 1 field n=3 m=3 spacing=0\n",
                  "error spacing needs one flag per scale\n"},
        ErrorCase{"flag_count_before_payload", "kelda-quad 1 field n=300 m=3 scales=1 spacing=0,0\n",
                  "error spacing needs one flag per scale\n"},
        ErrorCase{"no_payload", head + "\n", "error truncated request\n"},
        ErrorCase{"last_strength_missing", head + "\n" + payload().substr(0, payload().size() - 8),
                  "error truncated request\n"},
        ErrorCase{"partial_value", head + "\n" + payload().substr(0, payload().size() - 1),
                  "error truncated request\n"},
        ErrorCase{"short_spacing", head + " scales=1 spacing=1\n" + payload() + spacing3().substr(0, 16),
                  "error truncated spacing\n"},
        ErrorCase{"nan_flag_reads_spacing", head + " scales=1 spacing=nan\n" + payload(), "error truncated spacing\n"},
        ErrorCase{"second_scale_short", head + " scales=1,2 spacing=0,-1\n" + payload(), "error truncated spacing\n"},
        ErrorCase{"spacing_before_edges", head + " scales=1 spacing=1\n" + payload({0, 3, 1, 2, 2, 0}),
                  "error truncated spacing\n"},
        ErrorCase{"edge_index_n", head + "\n" + payload({0, 1, 1, 3, 2, 0}), "error edge index out of range\n"},
        ErrorCase{"edge_index_negative", head + "\n" + payload({0, 1, -1, 2, 2, 0}), "error edge index out of range\n"},
        ErrorCase{"edge_index_huge", head + "\n" + payload({0, 1, INT64_MIN, 2, 2, 0}),
                  "error edge index out of range\n"},
        ErrorCase{"edge_index_wraps_in_32_bits", head + "\n" + payload({0, 1, (std::int64_t{1} << 32) + 1, 2, 2, 0}),
                  "error edge index out of range\n"},
        // Counts that cannot be held are refused before any payload is read.
        ErrorCase{"n_absent", "kelda-quad 1 field m=0\n", "error vertex count out of range\n"},
        ErrorCase{"n_minus_one", "kelda-quad 1 field n=-1 m=0\n", "error vertex count out of range\n"},
        ErrorCase{"n_nan", "kelda-quad 1 field n=nan m=0\n", "error vertex count out of range\n"},
        ErrorCase{"n_infinite", "kelda-quad 1 field n=inf m=0\n", "error vertex count out of range\n"},
        ErrorCase{"n_overflows_3n", "kelda-quad 1 field n=6.2e18 m=0\n", "error vertex count out of range\n"},
        ErrorCase{"m_absent", "kelda-quad 1 field n=0\n", "error edge count out of range\n"},
        ErrorCase{"m_overflows_2m", "kelda-quad 1 field n=0 m=1e19\n", "error edge count out of range\n"},
        ErrorCase{"m_negative", "kelda-quad 1 field n=0 m=-7\n", "error edge count out of range\n"},
        // A huge claim that fits the protocol ends as a short read, not as an allocation.
        ErrorCase{"huge_n_short_input", "kelda-quad 1 field n=1e17 m=0\n" + std::string(64, '\0'),
                  "error truncated request\n"},
        ErrorCase{"huge_spacing_short_input",
                  "kelda-quad 1 field n=0 m=1e17 scales=1 spacing=1\n" + std::string(64, '\0'),
                  "error truncated request\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only an exact "--version" as the first argument prints the version, and the request on standard
// input is then not answered; any later arguments are ignored. A "--version" in second place,
// another case or a longer word leaves the run answering the request as usual.
TEST(Driver, VersionOnlyAsTheExactFirstArgument) {
    const std::string version = "kelda-quad 1.0.0 (protocol 1)\n";
    Answer a = quadtest::serve("kelda-quad 1 field n=0 m=0\n", {"--version", "more"});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out, version);
    for (std::vector<std::string> args : {std::vector<std::string>{"x", "--version"}, {"--Version"}, {"--version2"}}) {
        Answer b = quadtest::serve("kelda-quad 1 field n=0 m=0\n", args);
        EXPECT_EQ(b.status, 0);
        EXPECT_EQ(b.out, "ok levels=1\n") << args[0];
    }
}

// The input has no final line feed, carries a per-vertex flag for the second scale and an unknown
// key, and is still answered, because with n=0 there is nothing to read.
TEST(Driver, EmptyRequestIsAnsweredWithoutReadingPayload) {
    Answer a = quadtest::serve("kelda-quad 1 field n=0 m=0 scales=1,2 spacing=0,1 extra=yes");
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out, "ok levels=1\n");
}

TEST(Driver, AnswerLayoutHasOneFieldPerScale) {
    quadtest::Mesh mesh = quadtest::grid(6, 7, 1.0);
    const std::size_t n = mesh.vertex_count();
    for (const char* scales : {"", " scales=1 spacing=0", " scales=0.5,1,2 spacing=0,0,0"}) {
        // k is the number of scales: 0 for no items, 3 when the list contains ",2", and otherwise
        // 1.
        std::size_t k = std::strlen(scales) == 0 ? 0 : std::string(scales).find(",2") != std::string::npos ? 3 : 1;
        // The header's literal n=42 matches the 6 × 7 grid.
        Answer a = quadtest::serve(quadtest::request(
            std::string("kelda-quad 1 field n=42 m=") + std::to_string(mesh.edge_count()) + scales, mesh));
        ASSERT_EQ(a.status, 0) << a.out.substr(0, 80);
        ASSERT_EQ(a.out.substr(0, 12), "ok levels=2\n") << scales;
        // The answer is the 12-byte line followed by 24 bytes (three doubles) per vertex for the
        // orientation and for each of the k position fields. For example, with k=3: 12 + 24 × 42 ×
        // 4 = 4044 bytes.
        EXPECT_EQ(a.out.size(), 12 + 24 * n * (1 + k)) << scales;
    }
}

TEST(Driver, ExtraBytesAndUnreadKeysChangeNothing) {
    quadtest::Mesh mesh = quadtest::grid(5, 5, 1.0);
    std::string header = "kelda-quad 1 field n=25 m=" + std::to_string(mesh.edge_count()) + " scales=1 spacing=0";
    Answer plain = quadtest::serve(quadtest::request(header, mesh));
    // The unknown key colour=blue and the bytes after the payload are both ignored.
    Answer extra = quadtest::serve(quadtest::request(header + " colour=blue", mesh) + "trailing bytes");
    // n=25.9 reads as 25 (the fraction is dropped, not rounded up, or it would not match the
    // 25-vertex mesh), m gets a ".5" that is also dropped, and spacing=-0 counts as a zero flag.
    Answer fractional = quadtest::serve(quadtest::request(
        "kelda-quad 1 field n=25.9 m=" + std::to_string(mesh.edge_count()) + ".5 scales=1 spacing=-0", mesh));
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, extra.out);
    EXPECT_EQ(plain.out, fractional.out);
}

TEST(Driver, DefaultsAreTheDocumentedOnes) {
    quadtest::Mesh mesh = quadtest::torus(8, 6, 3, 1);
    std::string common = "kelda-quad 1 field n=48 m=" + std::to_string(mesh.edge_count()) + " scales=0.7 spacing=0";
    Answer implicit = quadtest::serve(quadtest::request(common, mesh));
    // The spelled-out values are the defaults the implicit request must match: seed 0, 24 sweeps
    // of each kind and a curvature weight of 0.3.
    Answer spelled = quadtest::serve(quadtest::request(
        common + " seed=0 orientation_iterations=24 position_iterations=24 curvature_weight=0.3", mesh));
    EXPECT_EQ(implicit.status, 0);
    EXPECT_EQ(implicit.out, spelled.out);
}

TEST(Driver, SameRequestSameBytesOtherSeedOtherBytes) {
    quadtest::Mesh mesh = quadtest::torus(12, 8, 3, 1);
    std::string common = "kelda-quad 1 field n=96 m=" + std::to_string(mesh.edge_count()) + " scales=0.5 spacing=0";
    Answer a = quadtest::serve(quadtest::request(common + " seed=7", mesh));
    Answer b = quadtest::serve(quadtest::request(common + " seed=7", mesh));
    // A neighbouring seed must change the bytes, so the seed really reaches the answer.
    Answer c = quadtest::serve(quadtest::request(common + " seed=8", mesh));
    Answer wrapped = quadtest::serve(quadtest::request(common + " seed=-1", mesh));
    // 18446744073709551615 is 2^64 − 1, the same 64-bit pattern as −1.
    Answer max = quadtest::serve(quadtest::request(common + " seed=18446744073709551615", mesh));
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
    EXPECT_EQ(wrapped.out, max.out) << "a negative seed wraps modulo 2^64";
}

TEST(Driver, SelfPairsAndRepeatedEdgesAreAccepted) {
    // The edges are a self-pair (2, 2) and the pair (0, 1) twice. With no scales, the answer holds
    // the 12-byte line plus the orientation of the 3 vertices only.
    Answer a = quadtest::serve("kelda-quad 1 field n=3 m=3\n" + payload({2, 2, 0, 1, 0, 1}));
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out.size(), 12 + 24 * 3u);
}

// Areas are read after the hierarchy only for a per-vertex spacing's mean: they
// stay while any scale has one, and go otherwise.
TEST(Driver, AreasStayOnlyForAPerVertexSpacing) {
    const quadtest::Mesh mesh = quadtest::torus(12, 8, 3, 1);
    const std::vector<double> ramp(mesh.vertex_count(), 0.25);
    for (const bool spaced : {false, true}) {
        // More than one level is needed, or no level would have areas that could be released.
        std::vector<quad::Level> levels = quad::hierarchy(quadtest::level0(mesh), quad::min_vertices, quad::max_levels);
        ASSERT_GT(levels.size(), 1u);
        // The middle one of three spacings is per-vertex only when spaced is true; with all three
        // empty, every level's areas must go.
        quad::release_unspaced_areas(levels, {{}, spaced ? ramp : std::vector<double>{}, {}});
        for (const quad::Level& level : levels) {
            EXPECT_EQ(level.areas.size(), spaced ? level.positions.size() : 0u) << spaced;
        }
    }
}

}  // namespace
