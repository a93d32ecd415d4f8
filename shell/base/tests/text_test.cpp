/*
 * Checks the text helpers against fixed cases, and append_base64 against a bit-at-a-time reference
 * over random input of every length below 400 and over all 256 byte values.
 */
#include "base/text.hpp"

#include <random>

#include <gtest/gtest.h>

TEST(PercentDecode, DecodesEscapesAndKeepsMalformedOnes) {
    const std::pair<const char*, std::string> cases[] = {
        {"a%20b", "a b"},
        {"%2F%2f", "//"},
        {"%zz", "%zz"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%41%", "A%"},
        {"%00x", std::string("\0x", 2)},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(base::percent_decode(in), out) << in;
}

TEST(AsciiLower, OnlyAToZChange) { EXPECT_EQ(base::ascii_lower("Content-TYPE Ä_Z9"), "content-type Ä_z9"); }

TEST(ValidUtf8, RefusesMalformedOverlongAndSurrogates) {
    EXPECT_TRUE(base::valid_utf8("plain ü € 𝄞"));
    // In order: an invalid lead, a lead with nothing after it, an overlong lead, a surrogate, a
    // code point past U+10FFFF, and a sequence cut short after valid text.
    for (const char* bad : {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "a\xe2\x82"})
        EXPECT_FALSE(base::valid_utf8(bad)) << bad;
}

TEST(FillScript, EverySplicedTextIsAJsonLiteral) {
    // __A__ is replaced at both places; __B__'s quote and newline come out escaped, so the call
    // keeps three arguments.
    EXPECT_EQ(base::fill_script("f(__A__, __B__, __A__)", {{"__A__", "x"}, {"__B__", "\"); evil(\"\n"}}),
              R"(f("x", "\"); evil(\"\n", "x"))");
    // Line separators end a line in older scripts; invalid bytes are replaced.
    EXPECT_EQ(base::json_string("a\u2028b\xff"), "\"a\\u2028b\xEF\xBF\xBD\"");
}

namespace {

// A bit at a time, as RFC 4648 describes it: the reference for the encoder,
// which works three bytes at a time.
std::string base64_by_bits(const std::string& bytes) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned group = 0;
    int bits = 0;
    for (unsigned char c : bytes)
        for (int b = 7; b >= 0; --b) {
            // Bits enter most significant first; every sixth bit completes a digit.
            group = group << 1 | ((c >> b) & 1);
            if (++bits == 6) out += digits[group], group = 0, bits = 0;
        }
    // A partial group is filled with zero bits at the low end, then '=' pads to a multiple of
    // four.
    if (bits > 0) out += digits[group << (6 - bits)];
    while (out.size() % 4) out += '=';
    return out;
}

}  // namespace

TEST(Base64, MatchesTheStandardForEveryLengthAndByte) {
    const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [in, expected] : vectors) {
        // The prefix shows the output is appended, not overwritten.
        std::string out = "p";
        base::append_base64(out, in);
        EXPECT_EQ(out, "p" + expected) << in;
    }
    std::mt19937 random(7);
    // Lengths 0 to 399 cover each remainder mod 3 many times over.
    for (std::size_t length = 0; length < 400; ++length) {
        std::string bytes(length, '\0');
        for (auto& c : bytes) c = static_cast<char>(random());
        std::string out;
        base::append_base64(out, bytes);
        ASSERT_EQ(out, base64_by_bits(bytes)) << length;
    }
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    std::string out;
    // 768 bytes, a whole number of groups, with every byte value at each of the three positions in
    // a group.
    base::append_base64(out, all + all + all);
    EXPECT_EQ(out, base64_by_bits(all + all + all));
}
