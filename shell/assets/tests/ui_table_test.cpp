#include "assets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using talvo::assets::resolve_asset;

// The product embeds the page build: its index names the module scripts and the
// style sheet it was built with, and every script it names is served.
TEST(ProductAssets, IndexAndItsScriptsAreServed) {
    auto index = resolve_asset("/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->mime, "text/html");
    EXPECT_NE(index->bytes.find("frame-src 'none'"), std::string::npos);
    EXPECT_NE(index->bytes.find("<div id=\"root\">"), std::string::npos);

    // The entry is preloaded and run by the index's loader once the first frame is drawn; the
    // chunks the first screen asks for at once are preloaded beside it.
    const std::string& html = index->bytes;
    auto quoted_after = [&](const std::string& marker, std::size_t from) -> std::pair<std::string, std::size_t> {
        auto at = html.find(marker, from);
        if (at == std::string::npos) return {"", at};
        auto start = at + marker.size();
        return {html.substr(start, html.find('"', start) - start), start};
    };
    auto entry = quoted_after("import(\"", 0).first;
    ASSERT_EQ(entry.rfind("/assets/", 0), 0u) << "the loader imports " << entry;
    const std::string preload = "rel=\"modulepreload\" crossorigin href=\"";
    std::vector<std::string> scripts;
    for (auto found = quoted_after(preload, 0); found.second != std::string::npos;
         found = quoted_after(preload, found.second))
        scripts.push_back(found.first);
    ASSERT_FALSE(scripts.empty());
    EXPECT_EQ(scripts.front(), entry);
    for (const auto& path : scripts) {
        auto script = resolve_asset(path);
        ASSERT_TRUE(script) << path;
        EXPECT_EQ(script->mime, "text/javascript") << path;
    }

    auto font = resolve_asset("/fonts/inter-latin.woff2");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->mime, "font/woff2");
}
