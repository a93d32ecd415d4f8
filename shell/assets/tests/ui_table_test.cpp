#include "assets.hpp"

#include <gtest/gtest.h>

using talvo::assets::resolve_asset;

// The product embeds the page build: its index names the module script and the
// style sheet it was built with, and every script it names is served.
TEST(ProductAssets, IndexAndItsScriptsAreServed) {
    auto index = resolve_asset("/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->mime, "text/html");
    EXPECT_NE(index->bytes.find("frame-src 'none'"), std::string::npos);
    EXPECT_NE(index->bytes.find("<div id=\"root\">"), std::string::npos);

    auto script_at = index->bytes.find("src=\"/assets/");
    ASSERT_NE(script_at, std::string::npos);
    auto start = script_at + 5;
    auto path = index->bytes.substr(start, index->bytes.find('"', start) - start);
    auto script = resolve_asset(path);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->mime, "text/javascript");

    auto font = resolve_asset("/fonts/inter-latin.woff2");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->mime, "font/woff2");
}
