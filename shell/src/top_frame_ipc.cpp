#include "top_frame_ipc.hpp"

namespace talvo::top_frame_ipc {

base::Result<std::string> build(std::string_view protocol_template, std::string_view os_name) {
    std::string filled = base::fill_script(protocol_template, {{"__TEMPLATE_os_name__", os_name}});
    if (filled.find("__TEMPLATE_") != std::string::npos || filled.find("__RAW_") != std::string::npos)
        return base::Result<std::string>::failure(
            "the web-view layer's IPC protocol script has a template slot that top_frame_ipc does not fill");

    // The property is defined with the default attributes (not writable, not
    // configurable), so no later script in the frame can put a sender back.
    return "\nif (window !== window.top) {\n"
           "  Object.defineProperty(window.__TALVO_IPC__, \"postMessage\", { value: function () { throw new Error(" +
           json(frame_error) + "); } });\n} else {\n" + filled + "\n}\n";
}

}  // namespace talvo::top_frame_ipc
