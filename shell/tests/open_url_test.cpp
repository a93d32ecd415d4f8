/*
 * Checks which URLs talvo::is_openable_link accepts, first from a table and then at its
 * byte-length limit. Each table row pairs a URL with the expected answer. The loop checks every
 * row and adds the URL to the message of any row that fails. Accepted rows use http or https in
 * any letter case and have a host. Refused rows include other schemes, a missing host, a user part
 * before the host, raw white space or control bytes, a quote, and bytes that are not UTF-8.
 */
#include <gtest/gtest.h>

#include "commands.hpp"

namespace {

TEST(OpenUrl, AcceptanceTable) {
    struct Case {
        std::string url;
        bool accepted;
    };
    // An "@" in the path is accepted, but one before the host counts as a user part and is
    // refused. Non-ASCII UTF-8 in the host is accepted, so only the rows with labelled code points
    // are refused for their character.
    const std::vector<Case> cases = {
        {"https://example.com/a?b#c", true},
        {"HTTPS://EXAMPLE.COM/Path", true},
        {"http://example.com", true},
        {"https://example.com?q=1", true},
        {"https://example.com#top", true},
        {"https://example.com/a%20b", true},
        {"http://", false},
        {"https:///path", false},
        {"https://user@example.com/", false},
        {"https://example.com/@ok", true},
        {"mailto:someone@example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.com", false},
        {"ftp://example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/a\tb", false},
        {"https://example.com/\"", false},
        {"https://example.com/a\xC2\xA0"
         "b",
         false},  // U+00A0
        {"https://example.com/a\xC2\x85"
         "b",
         false},  // U+0085
        {"https://example.com/a\xE1\x9A\x80"
         "b",
         false},  // U+1680
        {"https://example.com/a\xE2\x80\x8A"
         "b",
         false},  // U+200A
        {"https://example.com/a\xE2\x80\xA8"
         "b",
         false},  // U+2028
        {"https://example.com/a\xE2\x80\xAF"
         "b",
         false},  // U+202F
        {"https://example.com/a\xE3\x80\x80"
         "b",
         false},  // U+3000
        {"https://example.com/a\xE2\x80\x8B"
         "b",
         true},  // U+200B is not white space
        {"https://example.com/\x7F", false},
        {std::string("https://example.com/\0", 21), false},
        {"https://example.com/\xFF", false},  // not UTF-8
        {"https://ex\xC3\xA4mple.com/", true},
    };
    // The streamed URL names the failing row, because EXPECT_EQ alone would show only two
    // booleans.
    for (const auto& c : cases) EXPECT_EQ(talvo::is_openable_link(c.url), c.accepted) << c.url;
}

TEST(OpenUrl, LengthLimitIs8192Bytes) {
    std::string head = "https://example.com/";
    // head is 20 bytes long. 8192 - 20 = 8172 'a's make the URL exactly 8192 bytes, the longest
    // accepted, and 8193 - 20 gives one byte more, which is refused.
    EXPECT_TRUE(talvo::is_openable_link(head + std::string(8192 - head.size(), 'a')));
    EXPECT_FALSE(talvo::is_openable_link(head + std::string(8193 - head.size(), 'a')));
}

}  // namespace
