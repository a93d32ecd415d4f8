// Whole-file reads and writes confined to the permission table's folders.
// The scope is decided on the path's text before anything is touched; the
// file is then reached from the scope's folder one component at a time,
// following no symbolic link on the way, so a folder swapped for a link in
// between cannot lead outside.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"
#include "base/result.hpp"
#include "webhost/permissions.hpp"

namespace webhost {

// Larger files are refused rather than read into memory whole.
using base::max_read_bytes;

// The one refusal for every path outside the scope, whatever is there.
std::string forbidden_path(const std::string& path);

// The file at `path`, opened for reading without waiting (a FIFO has no
// writer to wait for); what it is, and how large, the read judges
// (base::readable_size). Errors start with the path.
base::Result<base::UniqueFd> open_scoped(const std::vector<std::string>& patterns, const std::string& path,
                                         const FolderLookup& folders = user_folder);

// Replaces the file atomically: the folder holds the old or the new content,
// never a torn one. The folder must exist.
base::Result<void> write_scoped(const std::vector<std::string>& patterns, const std::string& path,
                                std::string_view bytes, const FolderLookup& folders = user_folder);

}  // namespace webhost
