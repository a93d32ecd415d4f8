// The desktop shell's spine: process start-up, the setup hook, the exit path
// and the signal watch.
#pragma once

#include <optional>
#include <string>

#include "webview/webview.hpp"

namespace talvo {

// Assembles and runs the application; does not return.
[[noreturn]] void run();

// The setup hook: called once on the event-loop thread after the window
// "main" exists; the failure text stops start-up.
std::optional<std::string> on_startup(webview::AppHandle& app);

// The run-event callback: stops the backend on Exit.
void on_exit(webview::AppHandle& app, webview::RunEvent event);

// The body of the thread "kelda-signals": waits for the first signal read
// from `signal_fd`, reports it and asks the application to exit.
void exit_on_signals(int signal_fd, webview::AppHandle app);

}  // namespace talvo
