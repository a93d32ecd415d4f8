// The registry of documents handed to the page. The page may read a local file
// through the shell only when the shell itself handed that path over; the
// registry also keeps the launch's documents until the page asks for them and
// passes later launches' documents on as "open-files".
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "paths.hpp"
#include "webhost/webhost.hpp"

namespace talvo {

class Opened {
public:
    // Records every path as handed over; answers their texts, in order,
    // duplicates kept.
    std::vector<std::string> add(const std::vector<std::string>& paths);
    // Queues the paths while the page has not taken its start-up list;
    // afterwards answers their texts to be raised as "open-files" (nothing
    // when there are none).
    std::optional<std::vector<std::string>> deliver(const std::vector<std::string>& paths);
    // The start-up list, once; empty on every later call.
    std::vector<std::string> take_pending();
    bool has_pending_documents();
    // A copy of the start-up list while the page has not taken it.
    std::vector<std::string> pending_documents();
    bool was_handed_over(std::string_view path);

private:
    // Lock order: pending_mutex_ before seen_mutex_; only `deliver` holds both.
    std::mutex pending_mutex_;
    std::optional<std::vector<std::string>> pending_ = std::vector<std::string>{};
    std::mutex seen_mutex_;
    std::set<PathKey> seen_;  // never shrinks: the allow-list of `read_opened_file`
};

// Launch arguments (without the program name) to document paths: options are
// skipped, a leading "file://" dropped (nothing decoded), relative paths
// joined to `cwd`; kept are existing regular files with the extension talvo,
// kelda, step or stp in any ASCII case, in canonical form.
std::vector<std::string> paths_from_args(const std::vector<std::string>& args, const std::string& cwd);

// A later launch handed over its full argument list and working directory.
void on_second_instance(webhost::AppHandle& app, Opened& opened, const std::vector<std::string>& args,
                        const std::string& cwd);

// The documents in the demo folder: names whose extension is exactly talvo
// or kelda, in path order; empty when the folder cannot be listed.
std::vector<std::string> demo_documents_in(const std::string& folder);

// The kinds of file the shell hands over: documents (talvo, kelda) and STEP
// files (step, stp), by extension in any ASCII case.
bool is_handed_over_kind(std::string_view path);

// The command bodies. `read_opened_file` may block on a slow disk: it runs
// on the worker pool. It opens only a file of a kind the shell hands over,
// also where the path is a link, never waiting on a FIFO or device, and its
// answer reads the file as the file-system plug-in's does (a regular file, at
// most the read limit, within the budget for byte answers). Errors start
// with the path.
webhost::Json opened_files(Opened& opened);
base::Result<base::UniqueFd> open_opened_file(Opened& opened, const std::string& path);
webhost::Json demo_documents(Opened& opened, const webhost::Config& config);

}  // namespace talvo
