// How the shell reads the paths it stores, hands over and compares: paths are
// sequences of components, so "/a//b/" and "/a/./b" name the same path while
// "/a/../b" does not collapse. Paths are the bytes the system gave; texts
// shown to the page are made valid UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo {

// A path's components: "/" for the root, then the names; empty names and "."
// after the first component are dropped (a leading "." stays).
using PathKey = std::vector<std::string>;
PathKey path_key(std::string_view path);

// The path rebuilt from its components: "/a//b/" gives "/a/b".
std::string normal_path(std::string_view path);

// Component by component; ordering compares components byte-wise.
bool same_path(std::string_view a, std::string_view b);
bool path_less(std::string_view a, std::string_view b);

bool is_absolute_path(std::string_view path);

// The last component when it is a name (not the root, "." or "..").
std::optional<std::string> file_name(std::string_view path);

// The text after the last "." of the file name; a name that begins with "."
// and holds no other "." has none.
std::optional<std::string> file_extension(std::string_view path);

bool is_utf8(std::string_view bytes);

// The path's text for the page: byte sequences that are not UTF-8 become U+FFFD.
std::string path_text(std::string_view path);

// The application's folders under the user's XDG configuration and data
// folders, named by the application identifier; absent when the user's
// folder cannot be determined.
std::optional<std::string> app_config_folder(std::string_view identifier);
std::optional<std::string> app_data_folder(std::string_view identifier);

}  // namespace talvo
