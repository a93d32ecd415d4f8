#include "top_frame_ipc.hpp"

#include <nlohmann/json.hpp>

namespace talvo::top_frame_ipc {
namespace {

void replace_all(std::string& text, std::string_view marker, std::string_view with) {
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + with.size()))
        text.replace(at, marker.size(), with);
}

}  // namespace

std::string json(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::variant<std::string, std::string> build(std::string_view protocol_template, std::string_view process_message_fn,
                                             std::string_view os_name, std::string_view invoke_key) {
    std::string filled(protocol_template);
    replace_all(filled, "__RAW_process_ipc_message_fn__", process_message_fn);
    replace_all(filled, "__TEMPLATE_os_name__", json(os_name));
    replace_all(filled, "__TEMPLATE_invoke_key__", "__INVOKE_KEY__");
    if (filled.find("__TEMPLATE_") != std::string::npos || filled.find("__RAW_") != std::string::npos)
        return std::variant<std::string, std::string>(
            std::in_place_index<1>,
            "the web-view layer's IPC protocol script has a template slot that top_frame_ipc does not fill");

    // The property is defined with the default attributes (not writable, not
    // configurable), so no later script in the frame can put a sender back.
    std::string wrapped =
        "\nif (window !== window.top) {\n"
        "  Object.defineProperty(window.__TALVO_IPC__, \"postMessage\", { value: function () { throw new Error(" +
        json(frame_error) + "); } });\n} else {\n" + filled + "\n}\n";
    replace_all(wrapped, "__INVOKE_KEY__", "\"" + std::string(invoke_key) + "\"");
    return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(wrapped));
}

}  // namespace talvo::top_frame_ipc
