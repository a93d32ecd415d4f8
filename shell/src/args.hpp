// Decoding a command's arguments by key, before its body runs. Each failure
// is the whole error text the page receives:
//   invalid args `<key>` for command `<name>`: <decoder's message>
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recovery.hpp"
#include "webhost/webhost.hpp"

namespace talvo {

// The decoder's words for a value of the wrong kind, shared with the readers
// of the shell's own files.
std::string unexpected(const webhost::Json& value);
std::string invalid_type(const webhost::Json& value, std::string_view expected);

class ArgReader {
public:
    ArgReader(std::string_view command, const webhost::Args& args) : command_(command), args_(args) {}

    std::optional<std::string> string(const char* key);
    std::optional<bool> boolean(const char* key);
    std::optional<std::vector<std::string>> strings(const char* key);
    // Absent when the key is missing or null; the outer nullopt is a failure.
    std::optional<std::optional<std::string>> optional_string(const char* key);
    std::optional<webhost::Json> any(const char* key);
    std::optional<std::vector<Record>> records(const char* key);

    const std::string& error() const { return error_; }

private:
    const webhost::Json* field(const char* key);  // nullptr after recording the failure
    void fail(const char* key, const std::string& message);

    std::string command_;
    const webhost::Args& args_;
    std::string error_;
};

}  // namespace talvo
