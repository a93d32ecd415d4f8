/*
 * Tests build, which fills the slots of the IPC protocol script and wraps the result so that only
 * the top frame runs it, while a sub-frame throws. The cases use the real template with the
 * platform name and a toy template that locates the filled text. They also check that no invoke
 * key reaches the script, that leftover slots are detected, and how strings are quoted as JSON.
 */
#include <gtest/gtest.h>

#include "top_frame_ipc.hpp"
#include "webhost/webhost.hpp"

namespace {

using talvo::top_frame_ipc::build;

TEST(TopFrameIpc, FillsEverySlotAndWrapsTheScript) {
    auto built = build(webhost::ipc_protocol_template(), webhost::os_name);
    ASSERT_TRUE(built.ok()) << built.error();
    const std::string& s = built.value();
    // The wrapper opens with a newline and a test of window !== window.top, and ends with a
    // closing brace.
    EXPECT_TRUE(s.starts_with("\nif (window !== window.top) {\n"));
    EXPECT_TRUE(s.ends_with("\n}\n"));
    EXPECT_NE(s.find("throw new Error(\"Talvo: no IPC from a frame\")"), std::string::npos);
    EXPECT_NE(s.find("const osName = \"linux\";"), std::string::npos);
    for (const char* marker : {"__TEMPLATE_", "__RAW_"}) EXPECT_EQ(s.find(marker), std::string::npos) << marker;
}

TEST(TopFrameIpc, FilledScriptOnlyInTheTopFrameBranch) {
    auto built = build("send(__TEMPLATE_os_name__, __TEMPLATE_os_name__)", "abc");
    ASSERT_TRUE(built.ok()) << built.error();
    const std::string& s = built.value();
    auto else_at = s.find("} else {");
    ASSERT_NE(else_at, std::string::npos);
    // The text before "} else {" is the sub-frame branch; the filled script must appear only after
    // it.
    EXPECT_EQ(s.substr(0, else_at).find("abc"), std::string::npos) << "the filled script reaches the sub-frame branch";
    EXPECT_NE(s.find("send(\"abc\", \"abc\")", else_at), std::string::npos);
}

TEST(TopFrameIpc, TheProtocolScriptHoldsNoKey) {
    // The key stays in the layer's own bridge; the page's script world never sees it.
    webhost::Builder builder;
    EXPECT_EQ(std::string(webhost::ipc_protocol_template()).find("invoke_key"), std::string::npos);
    // Checks both the raw template and the filled script for this builder's key.
    EXPECT_EQ(build(webhost::ipc_protocol_template(), webhost::os_name).value().find(builder.invoke_key()),
              std::string::npos);
}

TEST(TopFrameIpc, UnfilledSlotIsDetected) {
    // One unfilled slot of each kind must fail, with an error naming top_frame_ipc.
    for (const char* tmpl : {"a(__TEMPLATE_channel__)", "b(__RAW_other_fn__)"}) {
        auto built = build(tmpl, "linux");
        ASSERT_FALSE(built.ok()) << tmpl;
        EXPECT_NE(built.error().find("top_frame_ipc"), std::string::npos);
    }
}

TEST(TopFrameIpc, JsonLiteral) {
    EXPECT_EQ(talvo::top_frame_ipc::json("linux"), "\"linux\"");
    // Quotes, backslashes and newlines are escaped inside the quoted literal.
    EXPECT_EQ(talvo::top_frame_ipc::json("a\"b\\\n"), "\"a\\\"b\\\\\\n\"");
}

}  // namespace
