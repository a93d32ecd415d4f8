#include <gtest/gtest.h>

#include "top_frame_ipc.hpp"
#include "webhost/webhost.hpp"

namespace {

using talvo::top_frame_ipc::build;

TEST(TopFrameIpc, FillsEverySlotAndWrapsTheScript) {
    auto built = build(webhost::ipc_protocol_template(), webhost::process_ipc_message_fn(), webhost::os_name, "k3y");
    ASSERT_EQ(built.index(), 0u) << std::get<1>(built);
    const std::string& s = std::get<0>(built);
    EXPECT_TRUE(s.starts_with("\nif (window !== window.top) {\n"));
    EXPECT_TRUE(s.ends_with("\n}\n"));
    EXPECT_NE(s.find("throw new Error(\"Talvo: no IPC from a frame\")"), std::string::npos);
    EXPECT_NE(s.find("const invokeKey = \"k3y\";"), std::string::npos);
    EXPECT_NE(s.find("const osName = \"linux\";"), std::string::npos);
    EXPECT_NE(s.find(webhost::process_ipc_message_fn()), std::string::npos);
    for (const char* marker : {"__TEMPLATE_", "__RAW_", "__INVOKE_KEY__"})
        EXPECT_EQ(s.find(marker), std::string::npos) << marker;
}

TEST(TopFrameIpc, KeyOnlyInTheTopFrameBranch) {
    auto s = std::get<0>(build("send(__TEMPLATE_invoke_key__, __TEMPLATE_invoke_key__)", "f", "linux", "abc"));
    auto else_at = s.find("} else {");
    EXPECT_EQ(s.find("\"abc\""), s.find("\"abc\"", 0));
    EXPECT_GT(s.find("\"abc\""), else_at);
    EXPECT_NE(s.find("send(\"abc\", \"abc\")"), std::string::npos);
}

TEST(TopFrameIpc, UnfilledSlotIsDetected) {
    for (const char* tmpl : {"a(__TEMPLATE_channel__)", "b(__RAW_other_fn__)"}) {
        auto built = build(tmpl, "f", "linux", "k");
        ASSERT_EQ(built.index(), 1u) << tmpl;
        EXPECT_NE(std::get<1>(built).find("top_frame_ipc"), std::string::npos);
    }
}

TEST(TopFrameIpc, JsonLiteral) {
    EXPECT_EQ(talvo::top_frame_ipc::json("linux"), "\"linux\"");
    EXPECT_EQ(talvo::top_frame_ipc::json("a\"b\\\n"), "\"a\\\"b\\\\\\n\"");
}

}  // namespace
