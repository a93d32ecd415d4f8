/*
 * Tracks which paths the shell has handed to the page and opens those paths for reading on
 * request. Launch arguments, the reopen list and demo documents pass through add, which records
 * each path_key in a set that only grows, and open_opened_file refuses any path not in that set.
 * Documents from launches queue in pending_ until the page calls opened_files once. After that
 * pending_ is absent, and deliver hands new paths straight back so an "open-files" event can be
 * raised.
 */
#include "opened.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

#include "base/files.hpp"
#include "base/text.hpp"
#include "resource_dir.hpp"

namespace talvo {

std::vector<std::string> Opened::add(const std::vector<std::string>& paths) {
    std::scoped_lock lock(seen_mutex_);
    std::vector<std::string> texts;
    for (const auto& path : paths) {
        // Duplicates collapse in the set, while the returned texts keep every entry in order.
        seen_.insert(path_key(path));
        texts.push_back(path_text(path));
    }
    return texts;
}

std::optional<std::vector<std::string>> Opened::deliver(const std::vector<std::string>& paths) {
    std::scoped_lock lock(pending_mutex_);
    // Calls add while holding pending_mutex_, which follows the documented lock order, so a path
    // is already allowed before the page can see it.
    auto texts = add(paths);
    // Before the start-up list is taken, paths join the queue and no event is raised, because the
    // page will read them through opened_files.
    if (!pending_) {
        if (texts.empty()) return std::nullopt;
        return texts;
    }
    pending_->insert(pending_->end(), texts.begin(), texts.end());
    return std::nullopt;
}

std::vector<std::string> Opened::take_pending() {
    std::scoped_lock lock(pending_mutex_);
    // Moving out of an optional leaves it engaged with a moved-from vector, so the reset is what
    // marks the list as taken.
    auto taken = std::move(pending_);
    pending_.reset();
    return taken ? std::move(*taken) : std::vector<std::string>{};
}

bool Opened::has_pending_documents() {
    std::scoped_lock lock(pending_mutex_);
    return pending_ && !pending_->empty();
}

std::vector<std::string> Opened::pending_documents() {
    std::scoped_lock lock(pending_mutex_);
    return pending_ ? *pending_ : std::vector<std::string>{};
}

bool Opened::was_handed_over(std::string_view path) {
    auto key = path_key(path);
    std::scoped_lock lock(seen_mutex_);
    return seen_.contains(key);
}

bool is_handed_over_kind(std::string_view path) {
    auto ext = file_extension(path);
    if (!ext || !is_utf8(*ext)) return false;
    auto lower = base::ascii_lower(*ext);
    return lower == "step" || lower == "stp" || lower == "talvo" || lower == "kelda";
}

std::vector<std::string> paths_from_args(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> paths;
    for (std::string_view arg : args) {
        // Arguments that are not text are given no meaning.
        if (arg.starts_with('-') || !is_utf8(arg)) continue;
        if (arg.starts_with("file://")) arg.remove_prefix(7);
        // With an empty cwd a relative argument stays relative, and stat then resolves it against
        // the process's own directory.
        std::string path = is_absolute_path(arg) || cwd.empty() ? std::string(arg) : cwd + "/" + std::string(arg);
        struct stat info {};
        // stat follows links, so a link to a regular file is accepted; the extension that is
        // checked belongs to the name as given.
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !is_handed_over_kind(path)) continue;
        char canonical[PATH_MAX];
        // realpath resolves links and dot segments into a buffer of PATH_MAX bytes; if it fails,
        // the argument is dropped.
        if (!::realpath(path.c_str(), canonical)) continue;
        paths.emplace_back(canonical);
    }
    return paths;
}

void on_second_instance(webhost::AppHandle& app, Opened& opened, const std::vector<std::string>& args,
                        const std::string& cwd) {
    // The first argument is the program name and is dropped, because paths_from_args expects the
    // arguments without it.
    std::vector<std::string> rest(args.empty() ? args.begin() : args.begin() + 1, args.end());
    if (auto texts = opened.deliver(paths_from_args(rest, cwd))) app.emit("open-files", webhost::Json(*texts));
    // The main window is presented even when the launch brought no documents.
    app.present(app.config().window.label);
}

std::vector<std::string> demo_documents_in(const std::string& folder) {
    struct CloseDir {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
    if (!dir) return {};
    std::vector<std::string> paths;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string name = entry->d_name;
        auto ext = file_extension(name);
        // This extension test is case-sensitive and does not check the entry's type.
        if (ext && (*ext == "talvo" || *ext == "kelda")) paths.push_back(folder + "/" + name);
    }
    std::sort(paths.begin(), paths.end(), [](const auto& a, const auto& b) { return path_less(a, b); });
    return paths;
}

// Answers the start-up list once; every later call answers an empty array.
webhost::Json opened_files(Opened& opened) { return opened.take_pending(); }

base::Result<base::UniqueFd> open_opened_file(Opened& opened, const std::string& path) {
    if (!opened.was_handed_over(path)) return base::Error{path + " was not opened through the app"};
    auto failed = [&](const std::string& why) { return base::Error{path + ": " + why}; };
    // The file read is the one handed over, whatever separators the page added.
    const std::string handed_over = normal_path(path);
    auto file = base::open_for_reading(handed_over);
    if (!file) return failed(file.error());
    // What was opened must itself be a file of a kind the shell hands over:
    // a remembered name that became a link to anything else is refused. The
    // file the link resolves to must be the one opened, not one swapped in.
    char resolved[PATH_MAX];
    struct stat named {
    }, opened_file{};
    // The target is resolved after the file is opened, and its device and inode are compared with
    // the open descriptor's, so a link retargeted between the two steps is caught.
    if (!::realpath(handed_over.c_str(), resolved) || ::stat(resolved, &named) != 0 ||
        ::fstat(file.value().get(), &opened_file) != 0)
        return failed(std::strerror(errno));
    if (named.st_dev != opened_file.st_dev || named.st_ino != opened_file.st_ino)
        return failed("the file changed while it was opened");
    // The kind is judged on the resolved target, so a link with a document name that points at
    // another kind of file is refused.
    if (!is_handed_over_kind(resolved)) return failed("not a document file");
    return file;
}

webhost::Json demo_documents(Opened& opened, const webhost::Config& config) {
    auto resources = resource_dir(config.product_name);
    // A missing resource folder gives an empty list, not an error.
    if (!resources) return webhost::Json::array();
    return opened.add(demo_documents_in(resources.value() + "/sidecar/demos"));
}

}  // namespace talvo
