#include "webhost/scoped_files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "base/files.hpp"

namespace webhost {
namespace {

using base::Result;
using base::UniqueFd;

// The path's components with "." and ".." worked out on the text alone.
std::vector<std::string> lexical_components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        at = end + 1;
    }
    return parts;
}

bool starts_with(const std::vector<std::string>& path, const std::vector<std::string>& base) {
    return base.size() <= path.size() && std::equal(base.begin(), base.end(), path.begin());
}

// Where a scoped path starts: the scope's folder, opened as configured (the
// user's folders may themselves be links), and the components below it.
struct Start {
    UniqueFd root;
    std::vector<std::string> below;
};

// The scope folder that holds the path, the deepest when several do, or
// nothing. Decided on the text of the path; only the scope folders are
// looked at.
Result<std::optional<Start>> find_start(const std::vector<std::string>& patterns, const std::vector<std::string>& path,
                                        const FolderLookup& folders) {
    std::optional<std::vector<std::string>> best;  // the folder to start from
    for (const auto& pattern : patterns) {
        bool tree = pattern.ends_with("/**");
        std::string base = tree ? pattern.substr(0, pattern.size() - 3) : pattern;
        if (base.starts_with("$")) {
            auto slash = base.find('/');
            auto folder = folders(std::string_view(base).substr(0, slash));
            if (!folder || folder->empty() || folder->front() != '/') continue;
            base = *folder + (slash == std::string::npos ? "" : base.substr(slash));
        }
        // The folder as written and as the system resolves it: a path may
        // name it either way.
        std::vector<std::vector<std::string>> forms = {lexical_components(base)};
        if (auto canonical = canonical_target(base); canonical.ok())
            forms.push_back(lexical_components(canonical.value()));
        for (auto& form : forms) {
            if (tree ? !starts_with(path, form) : (path != form || form.empty())) continue;
            if (!tree) form.pop_back();  // a single file is reached from its folder
            if (!best || form.size() > best->size()) best = form;
        }
    }
    if (!best) return std::optional<Start>();
    std::string root = "/";
    for (const auto& part : *best) root += part + "/";
    UniqueFd fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return Result<std::optional<Start>>::failure(std::strerror(errno));
    return std::optional<Start>(
        Start{std::move(fd), {path.begin() + static_cast<std::ptrdiff_t>(best->size()), path.end()}});
}

// Opens `below` beneath `root` one component at a time; no component may be
// a symbolic link. The folders on the way must be folders.
Result<UniqueFd> open_beneath(int root, const std::vector<std::string>& below, int flags) {
    auto failure = [](int err) { return Result<UniqueFd>::failure(std::strerror(err)); };
    UniqueFd dir(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (!dir) return failure(errno);
    for (std::size_t i = 0; i + 1 < below.size(); ++i) {
        // Not O_PATH: with it a link would be opened as itself instead of refused.
        UniqueFd next(::openat(dir.get(), below[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            // A link refused as "not a folder" is named for what it is.
            int err = errno;
            struct stat link {};
            if (err == ENOTDIR && ::fstatat(dir.get(), below[i].c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(link.st_mode))
                err = ELOOP;
            return failure(err);
        }
        dir = std::move(next);
    }
    if (below.empty()) return failure(EISDIR);
    UniqueFd file(::openat(dir.get(), below.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file) return failure(errno);
    return file;
}

// A symbolic link met on the way counts as leaving the scope.
std::string open_failure(const std::string& path, const std::string& why) {
    if (why == std::strerror(ELOOP)) return forbidden_path(path);
    return path + ": " + why;
}

// The checks shared by reads and writes, made before anything is touched.
Result<Start> start_for(const std::vector<std::string>& patterns, const std::string& path,
                        const FolderLookup& folders) {
    if (path.find('\0') != std::string::npos) return Result<Start>::failure("path contains a NUL character");
    if (path.empty() || path.front() != '/') return Result<Start>::failure(forbidden_path(path));
    auto start = find_start(patterns, lexical_components(path), folders);
    if (!start.ok()) return Result<Start>::failure(path + ": " + start.error());
    if (!start.value()) return Result<Start>::failure(forbidden_path(path));
    return std::move(*start.value());
}

}  // namespace

std::string forbidden_path(const std::string& path) { return "forbidden path: " + path; }

Result<UniqueFd> open_scoped(const std::vector<std::string>& patterns, const std::string& path,
                             const FolderLookup& folders) {
    auto start = start_for(patterns, path, folders);
    if (!start.ok()) return Result<UniqueFd>::failure(start.error());
    if (start.value().below.empty()) return Result<UniqueFd>::failure(path + ": not a regular file");
    // Non-blocking: opening a FIFO must not wait for a writer.
    auto file = open_beneath(start.value().root.get(), start.value().below, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!file.ok()) return Result<UniqueFd>::failure(open_failure(path, file.error()));
    return file;
}

Result<void> write_scoped(const std::vector<std::string>& patterns, const std::string& path, std::string_view bytes,
                          const FolderLookup& folders) {
    if (path.find('\0') == std::string::npos && path.ends_with("/"))
        return Result<void>::failure(path + ": names a folder, not a file");
    auto start = start_for(patterns, path, folders);
    if (!start.ok()) return Result<void>::failure(start.error());
    auto below = start.value().below;
    if (below.empty()) return Result<void>::failure(path + ": names a folder, not a file");
    std::string name = below.back();
    below.back() = ".";
    // The folder is opened beneath the scope; the file is replaced inside it.
    auto folder = open_beneath(start.value().root.get(), below, O_RDONLY | O_DIRECTORY);
    if (!folder.ok()) return Result<void>::failure(open_failure(path, folder.error()));
    // Calls for one path may run at once: each writes a temporary of its own.
    auto written = base::write_atomic_at(folder.value().get(), name, bytes, base::Temporary::Unique);
    if (!written.ok()) return Result<void>::failure(path + ": " + written.error());
    return {};
}

}  // namespace webhost
