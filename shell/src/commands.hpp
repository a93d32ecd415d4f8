// The 23 IPC commands the page may call, served through one handler.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "webhost/webhost.hpp"

namespace talvo {

class Opened;
struct CloseGuard;
class Recent;
class Recovery;
class Backend;

// Everything the commands work on: the two records made before the window
// exists and the three the setup hook adds. The setup hook builds it whole
// before the first call is served, so no command finds a part missing.
struct ShellState {
    std::shared_ptr<Opened> opened;
    std::shared_ptr<CloseGuard> close_guard;
    std::shared_ptr<Recent> recent;
    std::shared_ptr<Recovery> recovery;
    std::shared_ptr<Backend> backend;
};

// Answers the call and returns true when the name is one of the 23 commands;
// false otherwise (the layer then answers "Command <name> not found").
bool dispatch_command(const ShellState& state, webhost::Invocation& call);

// `open_url`'s acceptance rule: an http(s) link with a non-empty authority
// without a user part, at most 8192 bytes, holding no control character,
// blank, double quote or other white space.
bool is_openable_link(std::string_view url);

// `UpdateStatus`: nothing is looked up, nothing can fail.
webhost::Json update_status(std::string_view current_version);

}  // namespace talvo
