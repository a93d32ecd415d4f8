#include "base/text.hpp"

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
    for (const char* bad : {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "a\xe2\x82"})
        EXPECT_FALSE(base::valid_utf8(bad)) << bad;
}

TEST(FillScript, EverySplicedTextIsAJsonLiteral) {
    EXPECT_EQ(base::fill_script("f(__A__, __B__, __A__)", {{"__A__", "x"}, {"__B__", "\"); evil(\"\n"}}),
              R"(f("x", "\"); evil(\"\n", "x"))");
    // Line separators end a line in older scripts; invalid bytes are replaced.
    EXPECT_EQ(base::json_string("a\u2028b\xff"), "\"a\\u2028b\xEF\xBF\xBD\"");
}
