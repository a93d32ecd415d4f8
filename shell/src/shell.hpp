// The desktop shell's spine: process start-up, the setup hook, the exit path
// and the signal watch.
#pragma once

#include <optional>
#include <string>

#include "webhost/webhost.hpp"

namespace talvo {

// Assembles and runs the application; does not return.
[[noreturn]] void run();

// The setup hook: called once on the event-loop thread after the window
// "main" exists; the failure text stops start-up.
std::optional<std::string> on_startup(webhost::AppHandle& app);

// The run-event callback: stops the backend on Exit.
void on_exit(webhost::AppHandle& app, webhost::RunEvent event);

// The body of the thread "kelda-signals": waits for the first signal read
// from `signal_fd`, reports it and asks the application to exit.
void exit_on_signals(int signal_fd, webhost::AppHandle app);

}  // namespace talvo
