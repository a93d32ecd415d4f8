// The close guard's decision on a window's close request.
#include <gtest/gtest.h>

#include "close_guard.hpp"

namespace {

bool refused_by(webhost::AppHandle& app, const talvo::CloseGuard& guard) {
    bool prevent = false;
    talvo::guard_close(app, guard, webhost::WindowEvent{webhost::WindowEvent::CloseRequested, "main", &prevent});
    return prevent;
}

TEST(CloseGuard, RefusesOnlyWhileUnsavedAndUnconfirmed) {
    auto app = webhost::Builder().handle();
    auto guard = std::make_shared<talvo::CloseGuard>();
    auto close_refused = [&](webhost::AppHandle& a) { return refused_by(a, *guard); };
    EXPECT_FALSE(close_refused(app));
    talvo::set_unsaved(*guard, true);
    EXPECT_TRUE(close_refused(app));
    EXPECT_TRUE(close_refused(app)) << "every request is refused again";
    talvo::set_unsaved(*guard, false);
    EXPECT_FALSE(close_refused(app));
    talvo::set_unsaved(*guard, true);
    talvo::confirm_close(app, *guard);
    EXPECT_FALSE(close_refused(app));
    EXPECT_TRUE(guard->confirmed);
    bool prevent = false;
    talvo::guard_close(app, *guard, webhost::WindowEvent{webhost::WindowEvent::Destroyed, "main", &prevent});
    EXPECT_FALSE(prevent);
}

}  // namespace
