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

    base::Result<std::string> string(const char* key) const;
    base::Result<bool> boolean(const char* key) const;
    base::Result<std::vector<std::string>> strings(const char* key) const;
    // Absent when the key is missing or null.
    base::Result<std::optional<std::string>> optional_string(const char* key) const;
    base::Result<webhost::Json> any(const char* key) const;
    base::Result<std::vector<Record>> records(const char* key) const;

private:
    base::Result<const webhost::Json*> field(const char* key) const;
    base::Error failure(const char* key, const std::string& message) const;

    std::string command_;
    const webhost::Args& args_;
};

}  // namespace talvo
