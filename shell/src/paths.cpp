/*
 * Splits path strings into component lists and answers comparison, normalization, file-name and
 * extension questions from those lists. Every query calls path_key again, so all of them agree on
 * which spellings name the same path. Path bytes are turned into displayable UTF-8 through GLib.
 * Per-application config and data folders come from the XDG variables, with the home folder from
 * HOME or the password database as the fallback.
 */
#include "paths.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include <glib.h>

namespace talvo {

PathKey path_key(std::string_view path) {
    PathKey key;
    if (path.starts_with('/')) key.emplace_back("/");
    std::size_t start = 0;
    // The loop runs once past the last separator so the final segment is read. Tracing "/a//b/"
    // gives the root "/", then "", "a", "", "b" and "", and the empty names are dropped, leaving
    // {"/","a","b"}. An empty path gives an empty key.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view name = path.substr(start, end - start);
        // A "." is kept only as the first segment of a relative path: "./a" gives {".","a"}, while
        // "/./a" gives {"/","a"}.
        bool first = start == 0;
        if (!name.empty() && (name != "." || first)) key.emplace_back(name);
        start = end + 1;
    }
    return key;
}

std::string normal_path(std::string_view path) {
    std::string out;
    for (const auto& c : path_key(path)) {
        // No separator goes before the first component or right after the root: {"/","a","b"}
        // becomes "/a/b", and an empty key becomes "".
        if (!out.empty() && out != "/") out += '/';
        out += c;
    }
    return out;
}

bool same_path(std::string_view a, std::string_view b) { return path_key(a) == path_key(b); }
// Vectors compare element by element, so a path sorts before every longer path it prefixes: "/a"
// comes before "/a/b".
bool path_less(std::string_view a, std::string_view b) { return path_key(a) < path_key(b); }

bool is_absolute_path(std::string_view path) { return path.starts_with('/'); }

std::optional<std::string> file_name(std::string_view path) {
    PathKey key = path_key(path);
    // An empty path has no components and so no name.
    if (key.empty() || key.back() == "/" || key.back() == "." || key.back() == "..") return std::nullopt;
    return key.back();
}

std::optional<std::string> file_extension(std::string_view path) {
    auto name = file_name(path);
    if (!name) return std::nullopt;
    auto dot = name->rfind('.');
    // A name ending in "." yields an empty extension rather than none: "a." gives "", "a.tar.gz"
    // gives "gz" and ".bashrc" gives nothing.
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    return name->substr(dot + 1);
}

bool is_utf8(std::string_view bytes) {
    return g_utf8_validate_len(bytes.data(), static_cast<gsize>(bytes.size()), nullptr);
}

std::string path_text(std::string_view path) {
    if (is_utf8(path)) return std::string(path);
    // g_utf8_make_valid returns a new buffer with U+FFFD in place of bad sequences; it is copied
    // and then released with g_free.
    gchar* valid = g_utf8_make_valid(path.data(), static_cast<gssize>(path.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

namespace {

std::optional<std::string> home_folder() {
    // An empty HOME counts as unset, and the password entry for the real user id is tried next.
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return std::string(entry->pw_dir);
    return std::nullopt;
}

// An XDG base folder: the variable when it holds an absolute path, otherwise
// the fallback below the home folder.
std::optional<std::string> xdg_folder(const char* variable, const char* below_home) {
    // A relative or unset value is ignored and the home fallback is used.
    if (const char* value = std::getenv(variable); value && is_absolute_path(value)) return std::string(value);
    auto home = home_folder();
    if (!home) return std::nullopt;
    return *home + "/" + below_home;
}

}  // namespace

// With XDG_CONFIG_HOME unset and HOME=/home/u, identifier "x" gives "/home/u/.config/x".
std::optional<std::string> app_config_folder(std::string_view identifier) {
    auto base = xdg_folder("XDG_CONFIG_HOME", ".config");
    if (!base) return std::nullopt;
    return *base + "/" + std::string(identifier);
}

std::optional<std::string> app_data_folder(std::string_view identifier) {
    auto base = xdg_folder("XDG_DATA_HOME", ".local/share");
    if (!base) return std::nullopt;
    return *base + "/" + std::string(identifier);
}

}  // namespace talvo
