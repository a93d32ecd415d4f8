// The shell's handle on the backend. The supervisor is not part of this build
// yet, so every launch records why there is no backend; `backend_port`
// answers that text and shutdown has nothing to stop.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace talvo {

struct Backend {
    std::optional<std::string> startup_error;

    // The blocking body of `backend_port`: the port, or the error text.
    std::variant<std::uint16_t, std::string> port() const {
        if (startup_error) return *startup_error;
        return std::string("backend stopped");
    }
    void shutdown() {}
};

inline constexpr const char* backend_not_built = "the backend supervisor is not part of this build yet";

}  // namespace talvo
