/*
 * Tracks unsaved work and confirmation, so that a close request is refused and handed to the page
 * until it confirms; the app then exits.
 */
#include "close_guard.hpp"

namespace talvo {

void set_unsaved(CloseGuard& guard, bool unsaved) { guard.unsaved.store(unsaved); }

void confirm_close(webhost::AppHandle& app, CloseGuard& guard) {
    guard.confirmed.store(true);
    app.exit(0);
}

void guard_close(webhost::AppHandle& app, const CloseGuard& guard, const webhost::WindowEvent& event) {
    if (event.kind != webhost::WindowEvent::CloseRequested) return;
    if (!guard.unsaved.load() || guard.confirmed.load()) return;
    app.present(app.config().window.label);
    app.emit("close-requested", nullptr);
    *event.prevent_close = true;
}

}  // namespace talvo
