// The close guard's decision on a window's close request.
#include <gtest/gtest.h>

#include "close_guard.hpp"

namespace {

bool close_refused(webhost::AppHandle& app) {
    bool prevent = false;
    talvo::guard_close(app, webhost::WindowEvent{webhost::WindowEvent::CloseRequested, "main", &prevent});
    return prevent;
}

TEST(CloseGuard, RefusesOnlyWhileUnsavedAndUnconfirmed) {
    auto app = webhost::Builder().handle();
    EXPECT_FALSE(close_refused(app)) << "no guard registered";
    auto guard = std::make_shared<talvo::CloseGuard>();
    app.manage_shared(guard);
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
    talvo::guard_close(app, webhost::WindowEvent{webhost::WindowEvent::Destroyed, "main", &prevent});
    EXPECT_FALSE(prevent);
}

}  // namespace
