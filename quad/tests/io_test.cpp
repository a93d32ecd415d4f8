// The header grammar, its accessors and the raw array readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "io.h"

namespace {

// The single message the table expects for empty input, an empty line, a wrong magic word or
// version, and a missing command, so these rejections are told apart only by their inputs.
const std::string not_a_request = "not an kelda-quad request (expected \"kelda-quad 1 <command> ...\")";

// Wraps a byte string in a read-only FILE so read_header and the array readers can be fed exact
// bytes.
struct Stream {
    explicit Stream(const std::string& bytes) : data(bytes) {
        // An empty string is served by /dev/null, which reads as end of file at once, instead of
        // by a zero-length memory stream.
        file = data.empty() ? std::fopen("/dev/null", "rb") : fmemopen(data.data(), data.size(), "rb");
    }
    // fclose runs in the destructor body, before data is destroyed, so the memory stream never
    // outlives the buffer it reads.
    ~Stream() { std::fclose(file); }
    std::string data;
    std::FILE* file;
};

struct HeaderCase {
    const char* name;
    std::string input;
    std::string error;  // empty when the header must be accepted
};

class HeaderTable : public ::testing::TestWithParam<HeaderCase> {};

// error starts as "untouched" so an accepted header is also checked to leave the message alone.
TEST_P(HeaderTable, AcceptsOrGivesItsExactMessage) {
    const HeaderCase& c = GetParam();
    Stream in(c.input);
    quad::Header header;
    std::string error = "untouched";
    bool ok = quad::read_header(in.file, header, error);
    if (c.error.empty()) {
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(error, "untouched");
        // Every accepted row uses the command field, so this one check covers them all.
        EXPECT_EQ(header.command, "field");
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.error);
    }
}

// Lengths count the line without its line feed: "kelda-quad 1 field x=" is 21 bytes, so 65536 - 21
// letters make a 65536-byte line that passes, one more fails, and 70000 bytes with no line feed
// fail on length rather than on the magic word. Whitespace of any kind separates items, so "1, 2"
// leaves "2" as an item without '=', while "=5" passes with an empty key.
INSTANTIATE_TEST_SUITE_P(
    Header, HeaderTable,
    ::testing::Values(HeaderCase{"plain", "kelda-quad 1 field n=4 m=5\n", ""},
                      HeaderCase{"no_line_feed", "kelda-quad 1 field", ""},
                      HeaderCase{"leading_blanks_tabs_cr", "  \tkelda-quad\t1 \v field\f n=1\r\n", ""},
                      HeaderCase{"empty_input", "", not_a_request}, HeaderCase{"empty_line", "\n", not_a_request},
                      HeaderCase{"no_command", "kelda-quad 1\n", not_a_request},
                      HeaderCase{"magic_case", "Kelda-Quad 1 field\n", not_a_request},
                      HeaderCase{"version_01", "kelda-quad 01 field\n", not_a_request},
                      HeaderCase{"version_1_0", "kelda-quad 1.0 field\n", not_a_request},
                      HeaderCase{"version_2", "kelda-quad 2 field\n", not_a_request},
                      HeaderCase{"item_without_equals", "kelda-quad 1 field n=1 foo m=2\n", "bad header item foo"},
                      HeaderCase{"blank_after_comma", "kelda-quad 1 field scales=1, 2\n", "bad header item 2"},
                      HeaderCase{"empty_key", "kelda-quad 1 field =5\n", ""},
                      HeaderCase{"longest_line", "kelda-quad 1 field x=" + std::string(65536 - 21, 'a') + "\n", ""},
                      HeaderCase{"line_too_long", "kelda-quad 1 field x=" + std::string(65537 - 21, 'a') + "\n",
                                 "header line too long"},
                      HeaderCase{"magic_checked_after_length", std::string(70000, 'x'), "header line too long"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Header, ConsumesExactlyTheLine) {
    // Reading 'P' next shows read_header stops right after the line feed and takes nothing of what
    // follows.
    Stream in("kelda-quad 1 field n=1\nPAYLOAD");
    quad::Header header;
    std::string error;
    ASSERT_TRUE(quad::read_header(in.file, header, error));
    EXPECT_EQ(std::fgetc(in.file), 'P');
}

TEST(Header, TooLongLineConsumesItsFirst65537Bytes) {
    // 65540 letters plus the line feed are 65541 bytes; 4 left after the failure means exactly
    // 65537 were consumed.
    std::string line(65540, 'a');
    Stream in(line + "\n");
    quad::Header header;
    std::string error;
    ASSERT_FALSE(quad::read_header(in.file, header, error));
    char rest[16] = {};
    EXPECT_EQ(std::fread(rest, 1, sizeof rest, in.file), 4u);
}

TEST(Header, ItemsKeepTheLastValueAndSplitAtTheFirstEquals) {
    // n=3 then n=5 keeps 5, a=b=c splits into key a and value b=c, and =5 stores 5 under the empty
    // key.
    Stream in("kelda-quad 1 mesh n=3 n=5 a=b=c =5\n");
    quad::Header header;
    std::string error;
    ASSERT_TRUE(quad::read_header(in.file, header, error));
    EXPECT_EQ(header.command, "mesh");
    EXPECT_EQ(header.items.at("n"), "5");
    EXPECT_EQ(header.items.at("a"), "b=c");
    EXPECT_EQ(header.items.at(""), "5");
}

TEST(Header, NumConvertsLikeStrtod) {
    quad::Header h;
    h.items = {{"empty", ""},   {"suffix", "12abc"}, {"word", "abc"},   {"hex", "0x10"},
               {"frac", "2.9"}, {"inf", "inf"},      {"huge", "1e999"}, {"nan", "nan"}};
    // An absent key gives the default; a present one reads as strtod would: empty and "abc" give
    // 0, "12abc" stops at 12, "0x10" is hex 16, and inf, an overflowing 1e999 and nan pass
    // through.
    EXPECT_EQ(h.num("absent", -1), -1);
    EXPECT_EQ(h.num("empty", -1), 0);
    EXPECT_EQ(h.num("suffix", -1), 12);
    EXPECT_EQ(h.num("word", -1), 0);
    EXPECT_EQ(h.num("hex", -1), 16);
    EXPECT_EQ(h.num("frac", -1), 2.9);
    EXPECT_TRUE(std::isinf(h.num("inf", 0)));
    EXPECT_TRUE(std::isinf(h.num("huge", 0)));
    EXPECT_TRUE(std::isnan(h.num("nan", 0)));
}

TEST(Header, ListSplitsAtCommas) {
    quad::Header h;
    h.items = {{"a", "1,,2"}, {"b", "1,2,"}, {"c", ",5"}, {"d", ","}, {"e", ""}, {"f", "0.5,-0,nan"}};
    // An empty piece between or before commas reads as 0, a trailing comma adds nothing, so ","
    // gives one 0; an empty value or absent key gives no entries, and -0 keeps its sign.
    EXPECT_EQ(h.list("a"), (std::vector<double>{1, 0, 2}));
    EXPECT_EQ(h.list("b"), (std::vector<double>{1, 2}));
    EXPECT_EQ(h.list("c"), (std::vector<double>{0, 5}));
    EXPECT_EQ(h.list("d"), (std::vector<double>{0}));
    EXPECT_TRUE(h.list("e").empty());
    EXPECT_TRUE(h.list("absent").empty());
    auto f = h.list("f");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_TRUE(std::signbit(f[1]));
    EXPECT_TRUE(std::isnan(f[2]));
}

TEST(Arrays, ReadExactCountsRawAndReportShortReads) {
    std::vector<double> values = {1.5, -2.25, 3.0};
    // The three doubles in host byte order, 24 bytes, the same layout read_f64 expects.
    std::string bytes(reinterpret_cast<const char*>(values.data()), 24);
    {
        Stream in(bytes + "xyz");
        // Five stale entries become the three read, so read_f64 replaces the vector's contents
        // rather than appending.
        std::vector<double> got = {9, 9, 9, 9, 9};
        ASSERT_TRUE(quad::read_f64(in.file, got, 3));
        EXPECT_EQ(got, values);
        std::vector<double> more;
        EXPECT_FALSE(quad::read_f64(in.file, more, 1)) << "a trailing part of fewer than 8 bytes is no item";
    }
    {
        Stream in(bytes);
        std::vector<double> got = {7};
        // A count of zero succeeds and still empties the vector.
        EXPECT_TRUE(quad::read_f64(in.file, got, 0));
        EXPECT_TRUE(got.empty());
    }
    {
        // Eight 0xff bytes are the two's-complement pattern of -1.
        Stream in(std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8));
        std::vector<std::int64_t> got;
        ASSERT_TRUE(quad::read_i64(in.file, got, 1));
        EXPECT_EQ(got[0], -1);
    }
}

TEST(Arrays, HugeClaimedCountOnShortInputAllocatesOnlyWhatArrived) {
    // 80 bytes hold 10 doubles; a claimed 2^57 items fails, keeps the 10 that arrived, and leaves
    // capacity at most 2^17 elements, so the claim is never allocated up front.
    Stream in(std::string(80, '\0'));
    std::vector<double> got;
    EXPECT_FALSE(quad::read_f64(in.file, got, std::uint64_t{1} << 57));
    EXPECT_EQ(got.size(), 10u);
    EXPECT_LE(got.capacity(), std::size_t{1} << 17);
}

// A regular file tells how much is left, so lists it holds whole are read in
// one go; claims beyond its end still end as short reads of what is there.
TEST(Arrays, RegularFilesAreReadWholeOrReportedShort) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const std::vector<std::int64_t> values = {1, -2, 3, 4, 5, 6, 7};
    std::fwrite(values.data(), 8, values.size(), file);
    {
        std::rewind(file);
        std::vector<std::int64_t> got;
        ASSERT_TRUE(quad::read_i64(file, got, 7));
        EXPECT_EQ(got, values);
    }
    {
        std::rewind(file);
        std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
        ASSERT_TRUE(quad::read_pairs(file, pairs, 3));
        EXPECT_EQ(pairs, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, -2}, {3, 4}, {5, 6}}));
        // Three pairs used 6 of the 7 values, so one pair more finds a single value and fails.
        EXPECT_FALSE(quad::read_pairs(file, pairs, 1)) << "a lone value is no pair";
    }
    {
        std::rewind(file);
        std::vector<std::int64_t> got;
        // A claim of 2^57 on a 56-byte file fails yet keeps all 7 values, with capacity bounded as
        // for a stream.
        EXPECT_FALSE(quad::read_i64(file, got, std::uint64_t{1} << 57));
        EXPECT_EQ(got, values);
        EXPECT_LE(got.capacity(), std::size_t{1} << 17);
    }
    std::fclose(file);
}

// Narrowed to 32 bits, a pair list still tells a value beyond the bound,
// negative ones and those that only 32 bits would wrap into range included.
TEST(Arrays, NarrowPairsTellValuesOutOfRange) {
    // Read as pairs: (0,2), (1,2), (-1,0), (2^32,1), (0,3).
    const std::vector<std::int64_t> values = {0, 2, 1, 2, -1, 0, std::int64_t{1} << 32, 1, 0, 3};
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(values.data(), 8, values.size(), file);
    using Narrow = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    Narrow pairs;
    bool in_range = false;
    std::rewind(file);
    ASSERT_TRUE(quad::read_narrow_pairs(file, pairs, 2, 3, in_range));
    EXPECT_EQ(pairs, (Narrow{{0, 2}, {1, 2}}));
    EXPECT_TRUE(in_range);
    // Each of these counts reaches the pair (-1,0), which no bound of 3 admits.
    for (std::uint64_t count : {3, 4, 5}) {
        std::rewind(file);
        ASSERT_TRUE(quad::read_narrow_pairs(file, pairs, count, 3, in_range));
        EXPECT_FALSE(in_range) << count << " pairs";
    }
    std::rewind(file);
    ASSERT_TRUE(quad::read_narrow_pairs(file, pairs, 5, 4, in_range));
    EXPECT_FALSE(in_range) << "a negative value and 2^32 are beyond any bound";
    std::rewind(file);
    // Six pairs need 96 bytes but the file has 80, so the read fails with the 5 whole pairs kept.
    EXPECT_FALSE(quad::read_narrow_pairs(file, pairs, 6, 4, in_range));
    EXPECT_EQ(pairs.size(), 5u);
    std::fclose(file);
}

TEST(Arrays, WriteIsRaw) {
    char* buffer = nullptr;
    std::size_t size = 0;
    // open_memstream sets buffer and size when the stream is closed, so they are checked only
    // after fclose.
    std::FILE* out = open_memstream(&buffer, &size);
    double v[2] = {1.0, -0.0};
    quad::write_f64(out, v, 2);
    std::fclose(out);
    ASSERT_EQ(size, 16u);
    // memcmp compares bits, so the sign of -0.0 must survive the write too.
    EXPECT_EQ(std::memcmp(buffer, v, 16), 0);
    std::free(buffer);
}

}  // namespace
