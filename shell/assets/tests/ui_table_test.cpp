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

    // The index's loader preloads the entry and the chunks the first screen asks for at once, and
    // runs the entry once the first frame is drawn. The HTML itself preloads no module, as that
    // would hold back the first paint.
    const std::string& html = index->bytes;
    auto quoted_after = [&](const std::string& marker, std::size_t from) -> std::pair<std::string, std::size_t> {
        auto at = html.find(marker, from);
        if (at == std::string::npos) return {"", at};
        auto start = at + marker.size();
        return {html.substr(start, html.find('"', start) - start), start};
    };
    auto entry = quoted_after("import(\"", 0).first;
    ASSERT_EQ(entry.rfind("/assets/", 0), 0u) << "the loader imports " << entry;
    EXPECT_EQ(html.find("rel=\"modulepreload\" crossorigin href="), std::string::npos);
    std::vector<std::string> scripts;
    auto list = html.find("for (const href of [");
    ASSERT_NE(list, std::string::npos) << "the loader preloads nothing";
    auto list_end = html.find(']', list);
    for (auto found = quoted_after("\"", list); found.second < list_end;
         found = quoted_after("\"", found.second + found.first.size() + 1))
        scripts.push_back(found.first);
    ASSERT_GT(scripts.size(), 1u);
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
