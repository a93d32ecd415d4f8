/*
 * Checks capability files and turns them into the commands and folder scopes they grant, then
 * answers which commands a window may run. parse_capability validates each JSON document, maps
 * every permission name through a fixed table to its commands, and attaches that permission's
 * "allow" path patterns to each of those commands. PermissionTable searches its capabilities by
 * window label and command. user_folder maps four variable names to the user's folders, and
 * canonical_target turns a path into an absolute, symlink-free one, even for a file not yet
 * written.
 */
#include "webhost/permissions.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <glib.h>
#include <nlohmann/json.hpp>

namespace webhost {
namespace {

namespace fs = std::filesystem;
using base::Result;
using nlohmann::json;

// The commands behind each permission this layer knows. The default core set
// holds only the core commands this layer has (events and resources).
const std::map<std::string, std::vector<std::string>, std::less<>>& known_permissions() {
    // Built once, on the first call. Its keys are the only permission names parse_capability
    // accepts. One name can stand for several commands; "core:default" is the union of the event
    // and resources sets.
    static const std::map<std::string, std::vector<std::string>, std::less<>> table = {
        {"core:default",
         {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
          "plugin:resources|close"}},
        {"core:event:default",
         {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to"}},
        {"core:resources:default", {"plugin:resources|close"}},
        {"dialog:allow-open", {"plugin:dialog|open"}},
        {"dialog:allow-save", {"plugin:dialog|save"}},
        {"fs:allow-read-file", {"plugin:fs|read_file"}},
        {"fs:allow-write-file", {"plugin:fs|write_file"}},
    };
    return table;
}

bool valid_pattern(const std::string& p) {
    std::string base = p.ends_with("/**") ? p.substr(0, p.size() - 3) : p;
    if (base.empty() || base.find('*') != std::string::npos) return false;
    return base.front() == '/' || base.front() == '$';
}

}  // namespace

// Both the window and the command must be in the same capability; a window listed in one
// capability and a command granted in another does not count.
bool PermissionTable::permits(std::string_view window, std::string_view command) const {
    return std::any_of(capabilities.begin(), capabilities.end(), [&](const Capability& c) {
        return std::find(c.windows.begin(), c.windows.end(), window) != c.windows.end() &&
               c.commands.count(std::string(command)) > 0;
    });
}

// Patterns are appended in capability order with duplicates kept; windows not listed in a
// capability contribute nothing.
std::vector<std::string> PermissionTable::scope(std::string_view window, std::string_view command) const {
    std::vector<std::string> out;
    for (const auto& c : capabilities) {
        if (std::find(c.windows.begin(), c.windows.end(), window) == c.windows.end()) continue;
        if (auto it = c.scopes.find(std::string(command)); it != c.scopes.end())
            out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return out;
}

Result<Capability> parse_capability(std::string_view json_text) {
    auto refuse = [](std::string text) { return Result<Capability>::failure(std::move(text)); };
    // With exceptions turned off, malformed text yields a discarded value instead of throwing.
    json doc = json::parse(json_text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return refuse("capability file is not a JSON object");
    Capability cap;
    if (!doc.contains("identifier") || !doc["identifier"].is_string())
        return refuse("capability without an identifier");
    cap.identifier = doc["identifier"].get<std::string>();
    // "remote" is tolerated only as an empty array; "local" below must be absent or exactly true.
    if (doc.contains("remote") && !(doc["remote"].is_array() && doc["remote"].empty()))
        return refuse("capability " + cap.identifier + ": remote origins are not supported");
    if (doc.contains("local") && doc["local"] != true)
        return refuse("capability " + cap.identifier + ": only the local origin is supported");
    if (!doc.contains("windows") || !doc["windows"].is_array())
        return refuse("capability " + cap.identifier + " names no windows");
    for (const auto& w : doc["windows"]) {
        if (!w.is_string()) return refuse("capability " + cap.identifier + ": a window label is not a string");
        cap.windows.push_back(w.get<std::string>());
    }
    if (!doc.contains("permissions") || !doc["permissions"].is_array())
        return refuse("capability " + cap.identifier + " has no permissions");
    // Each entry is either a plain name, or an object whose only key besides "identifier" is
    // "allow", an array of objects that each have a "path".
    for (const auto& p : doc["permissions"]) {
        std::string id;
        std::vector<std::string> allow;
        if (p.is_string()) {
            id = p.get<std::string>();
        } else if (p.is_object() && p.contains("identifier") && p["identifier"].is_string()) {
            id = p["identifier"].get<std::string>();
            for (const auto& [key, value] : p.items()) {
                if (key == "identifier") continue;
                if (key != "allow" || !value.is_array())
                    return refuse("permission " + id + ": unsupported field " + key);
                for (const auto& entry : value) {
                    if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string() ||
                        !valid_pattern(entry["path"].get<std::string>()))
                        return refuse("permission " + id + ": a scope entry is not a folder pattern");
                    allow.push_back(entry["path"].get<std::string>());
                }
            }
        } else {
            return refuse("capability " + cap.identifier + ": a permission is neither a name nor an object");
        }
        // The name is looked up only after its fields pass, so an unsupported field is reported
        // before an unknown name.
        auto known = known_permissions().find(id);
        if (known == known_permissions().end()) return refuse("unknown permission " + id);
        // Only "fs:" permissions take a scope; a "dialog:allow-open" entry with "allow" is
        // refused.
        if (!allow.empty() && !id.starts_with("fs:")) return refuse("permission " + id + " takes no scope");
        for (const auto& command : known->second) {
            cap.commands.insert(command);
            auto& scope = cap.scopes[command];
            scope.insert(scope.end(), allow.begin(), allow.end());
        }
    }
    return cap;
}

// Any other name gives nullopt, and so does a special folder that GLib reports as unset; GLib
// keeps the returned string, so it is copied.
std::optional<std::string> user_folder(std::string_view variable) {
    const char* dir = nullptr;
    if (variable == "$HOME")
        dir = g_get_home_dir();
    else if (variable == "$DESKTOP")
        dir = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
    else if (variable == "$DOCUMENT")
        dir = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    else if (variable == "$DOWNLOAD")
        dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (!dir) return std::nullopt;
    return std::string(dir);
}

Result<std::string> canonical_target(std::string_view path_text) {
    auto failure = [](int err) { return Result<std::string>::failure(std::strerror(err)); };
    std::string path(path_text);
    // Only absolute paths are taken. An embedded NUL is refused because realpath would read only
    // up to it.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return failure(EINVAL);
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf)) return std::string(buf);
    // Any failure other than a missing path, such as a denied permission or a symlink loop,
    // returns that error's text.
    if (errno != ENOENT) return failure(errno);
    // A file still to be written: its folder must exist and is resolved; the
    // name itself must be a plain name.
    fs::path p(path);
    while (p.has_filename() == false && p != p.root_path()) p = p.parent_path();
    std::string name = p.filename().string();
    // An empty name, "." or ".." is refused, so the final part cannot step outside the resolved
    // folder.
    if (name.empty() || name == "." || name == "..") return failure(ENOENT);
    // Only the immediate folder has to exist: "/a/missing/new.txt" fails with the error from
    // resolving "/a/missing".
    if (!realpath(p.parent_path().c_str(), buf)) return failure(errno);
    std::string parent = buf;
    // A file in the root folder becomes "/new.txt", not "//new.txt".
    return (parent == "/" ? std::string() : parent) + "/" + name;
}

}  // namespace webhost
