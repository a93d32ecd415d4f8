// Keeps the user from losing unsaved work by closing the window: while the
// page has declared unsaved work and not confirmed, a close request is
// refused and turned into "close-requested" for the page to ask the user.
#pragma once

#include <atomic>

#include "webhost/webhost.hpp"

namespace talvo {

struct CloseGuard {
    std::atomic<bool> unsaved{false};    // written only by `set_unsaved`
    std::atomic<bool> confirmed{false};  // set only by `confirm_close`, never reset
};

void set_unsaved(CloseGuard& guard, bool unsaved);

// Marks closing confirmed and asks the application to exit with status 0
// through the usual Exit path (the backend is stopped there).
void confirm_close(webhost::AppHandle& app, CloseGuard& guard);

// The window-event handler: refuses a close request while work is unsaved
// and unconfirmed, after bringing the window forward and raising
// "close-requested".
void guard_close(webhost::AppHandle& app, const CloseGuard& guard, const webhost::WindowEvent& event);

}  // namespace talvo
