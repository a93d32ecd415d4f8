#include <gtest/gtest.h>

#include "config.hpp"

namespace {

TEST(Config, CompiledInRecord) {
    auto built = talvo::build_config();
    ASSERT_TRUE(built.ok()) << built.error();
    const auto& c = built.value();
    EXPECT_EQ(c.product_name, "Talvo");
    EXPECT_EQ(c.version, "0.2.6");
    EXPECT_EQ(c.identifier, "io.kelda.talvo");
    EXPECT_FALSE(c.dev_url.has_value());
    EXPECT_EQ(c.window.label, "main");
    EXPECT_EQ(c.window.url, "index.html");
    EXPECT_EQ(c.window.title, "Talvo");
    EXPECT_EQ(c.window.width, 1400);
    EXPECT_EQ(c.window.height, 900);
    EXPECT_TRUE(c.window.resizable);
    EXPECT_FALSE(c.window.drag_drop_enabled);
    EXPECT_FALSE(c.window.zoom_hotkeys_enabled);
    EXPECT_EQ(c.window.background, (webhost::Rgb{0x10, 0x12, 0x16}));
    EXPECT_EQ(c.icon.rgba.size(), 32u * 32u * 4u);
}

TEST(Config, BrokenTextsFail) {
    const auto& files = talvo::embedded_config_files();
    for (const char* text :
         {"", "[]", R"({"productName":"Talvo"})",
          R"({"productName":"T","version":"1","identifier":"a.b","window":{"width":"wide"}})",
          R"({"productName":"T","version":"1","identifier":"a.b","window":{},"capabilities":["nope.json"]})",
          R"({"productName":"T","version":"1","identifier":"a.b","window":{"backgroundColor":"white"}})",
          R"({"productName":"T","version":"1","identifier":"a.b","window":{"backgroundColor":7}})"})
        EXPECT_FALSE(talvo::parse_config(text, files).ok()) << text;
}

TEST(Config, WindowGroundIsHexRgb) {
    const auto& files = talvo::embedded_config_files();
    auto ground = [&](const char* text) {
        auto c = talvo::parse_config(text, files);
        EXPECT_TRUE(c.ok()) << text;
        return c.ok() ? c.value().window.background : std::nullopt;
    };
    EXPECT_EQ(ground(R"({"productName":"T","version":"1","identifier":"a.b","window":{}})"), std::nullopt);
    EXPECT_EQ(ground(R"({"productName":"T","version":"1","identifier":"a.b","window":{"backgroundColor":"#0aF0e1"}})"),
              (webhost::Rgb{0x0a, 0xf0, 0xe1}));
    for (const char* text : {"", "#", "#12345", "#1234567", "101216", "#10121g", "#-01216", "# 01216"})
        EXPECT_EQ(talvo::parse_rgb(text), std::nullopt) << text;
}

}  // namespace
