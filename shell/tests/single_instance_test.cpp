// The single-instance plug-in without a session bus: every launch is a first
// instance. (The hand-over itself runs end to end, on a real bus.)
#include <cstdlib>

#include <gtest/gtest.h>

#include "webhost/webhost.hpp"

namespace {

TEST(SingleInstance, WithoutASessionBusTheLaunchGoesOn) {
    // No address, no runtime folder with a bus socket, no display to
    // autolaunch a bus on.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "DISPLAY"}) unsetenv(name);
    bool called = false;
    auto plugin = webhost::single_instance_plugin({"talvo", "/d/a.talvo"}, "/d",
                                                  [&](webhost::AppHandle&, auto, auto) { called = true; });
    webhost::PluginContext context(webhost::Builder().handle());
    EXPECT_TRUE(plugin->init(context).ok());
    EXPECT_FALSE(called);
}

}  // namespace
