// The IPC start-up script: the web-view layer's protocol script with its slots
// filled, wrapped so that only the top-level window gets the IPC channel; in
// every sub-frame the entry point throws "Talvo: no IPC from a frame".
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace talvo::top_frame_ipc {

inline constexpr std::string_view frame_error = "Talvo: no IPC from a frame";

// The JSON string literal of a text (quotes included).
std::string json(std::string_view text);

// The finished script, or the failure text when the template has a slot that
// this module does not fill.
std::variant<std::string, std::string> build(std::string_view protocol_template, std::string_view process_message_fn,
                                             std::string_view os_name, std::string_view invoke_key);

}  // namespace talvo::top_frame_ipc
