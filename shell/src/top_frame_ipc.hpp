// The IPC start-up script: the web-view layer's protocol script with its slots
// filled, wrapped so that only the top-level window gets the IPC channel; in
// every sub-frame the entry point throws "Talvo: no IPC from a frame".
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/text.hpp"

namespace talvo::top_frame_ipc {

inline constexpr std::string_view frame_error = "Talvo: no IPC from a frame";

// The JSON string literal of a text (quotes included).
inline std::string json(std::string_view text) { return base::json_string(text); }

// The finished script, or the failure text when the template has a slot that
// this module does not fill.
base::Result<std::string> build(std::string_view protocol_template, std::string_view os_name);

}  // namespace talvo::top_frame_ipc
