// The desktop shell's spine: process start-up, the setup hook, the exit path
// and the signal watch.
#pragma once

#include <memory>

#include "base/result.hpp"
#include "commands.hpp"
#include "webhost/webhost.hpp"

namespace talvo {

// Assembles and runs the application; does not return.
[[noreturn]] void run();

// The setup hook's body: called once on the event-loop thread after the
// window "main" exists. Loads the shell's files, launches the backend, starts
// the signal watch and answers the whole state the commands work on; the
// failure text stops start-up.
base::Result<ShellState> on_startup(webhost::AppHandle& app, std::shared_ptr<Opened> opened,
                                    std::shared_ptr<CloseGuard> close_guard, std::shared_ptr<Backend> backend);

// The run-event callback: stops the backend on Exit.
void on_exit(Backend& backend, webhost::RunEvent event);

// The body of the thread "kelda-signals": waits for the first signal read
// from `signal_fd`, reports it and asks the application to exit.
void exit_on_signals(int signal_fd, webhost::AppHandle app);

}  // namespace talvo
