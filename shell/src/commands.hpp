// The 23 IPC commands the page may call, served through one handler.
#pragma once

#include <string>
#include <string_view>

#include "webhost/webhost.hpp"

namespace talvo {

// Answers the call and returns true when the name is one of the 23 commands;
// false otherwise (the layer then answers "Command <name> not found").
bool dispatch_command(webhost::Invocation& call);

// `open_url`'s acceptance rule: an http(s) link with a non-empty authority
// without a user part, at most 8192 bytes, holding no control character,
// blank, double quote or other white space.
bool is_openable_link(std::string_view url);

// `UpdateStatus`: nothing is looked up, nothing can fail.
webhost::Json update_status(std::string_view current_version);

}  // namespace talvo
