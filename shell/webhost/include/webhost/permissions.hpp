// The permission table for plug-in calls: which window and origin may call
// which plug-in command, and the path scopes of the file-system commands.
// Pure values and functions, so they are tested without a window.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace webhost {

struct Capability {
    std::string identifier;
    std::vector<std::string> windows;
    std::set<std::string> commands;                          // "plugin:dialog|open"
    std::map<std::string, std::vector<std::string>> scopes;  // command -> allowed path patterns
};

struct PermissionTable {
    std::vector<Capability> capabilities;
    // Plug-in calls come only from the page's own origin; there are no remote grants.
    bool permits(std::string_view window, std::string_view command) const;
    std::vector<std::string> scope(std::string_view window, std::string_view command) const;
};

// Reads one capability file; fails on unknown permissions, remote origins or
// path patterns this layer cannot enforce.
base::Result<Capability> parse_capability(std::string_view json_text);

// "$HOME" and the other folder variables; nullopt when the folder is unknown.
using FolderLookup = std::function<std::optional<std::string>(std::string_view variable)>;
std::optional<std::string> user_folder(std::string_view variable);

// The path with "..", "." and every symbolic link resolved. A path that does
// not exist yet resolves through its parent folder, which must exist.
// Fails with the system's error text.
base::Result<std::string> canonical_target(std::string_view path);

}  // namespace webhost
