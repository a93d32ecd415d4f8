// Which documents were open, so that the next start can reopen them: kept in
// last-file.json in the application's configuration folder, read once at
// start-up into the list the page takes with `last_files`.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "webhost/webhost.hpp"

namespace talvo {

class Opened;

// The content of last-file.json. Equal when the paths are the same component
// by component.
struct LastFile {
    std::optional<std::string> path;  // the last document opened or saved; used when open_files is null
    bool reopen_last = true;
    std::optional<std::vector<std::string>> open_files;
    std::optional<std::string> active;

    base::Result<void> store(const std::string& path) const;
};
bool operator==(const LastFile& a, const LastFile& b);

// The answer of `last_files`.
struct ReopenFiles {
    std::vector<std::string> paths;
    std::optional<std::string> active;
};

namespace last_file {

// Whether the path's extension is talvo or kelda in any ASCII case; callers
// that need an absolute path test that themselves.
bool is_document(std::string_view path);

// A path the shell stores, writes or hands over as a document: absolute, a
// document extension, and no NUL byte (the system would read the path only
// up to it, and so name another file).
bool is_document_path(std::string_view path);

// last-file.json's text to a record; nothing when it is not a valid one.
std::optional<LastFile> parse(std::string_view text);
// The exact bytes of last-file.json.
base::Result<std::string> file_text(const LastFile& record);

// What the start offers to reopen: nothing when the launch brought documents
// or the user turned reopening off; otherwise the absolute documents of the
// record (its open files, or else its single path) and the active one when it
// is among them. Whether the files still exist plays no part.
std::optional<ReopenFiles> reopen_files(const LastFile& record, bool launch_brought_documents);

}  // namespace last_file

class Recent {
public:
    // Reads last-file.json in the configuration folder; a missing or invalid
    // file gives the defaults. No folder: nothing is ever written.
    static std::shared_ptr<Recent> load(std::optional<std::string> config_folder, bool launch_brought_documents);
    Recent(std::optional<std::string> path, LastFile last, std::optional<ReopenFiles> reopen)
        : path_(std::move(path)), last_(std::move(last)), reopen_(std::move(reopen)) {}

    // The command bodies.
    webhost::Json last_files(Opened& opened);
    base::Result<void> remember_file(const std::string& path);
    base::Result<void> forget_last_file(const std::string& path);
    base::Result<void> set_open_files(const std::vector<std::string>& paths, const std::optional<std::string>& active);
    base::Result<void> set_reopen_last(bool on);
    bool reopen_last();
    // The page is loaded anew in this run: its next `last_files` answers the
    // documents it last said it had open, whether or not the user reopens
    // them at start.
    void reopen_open_files();

    LastFile snapshot();

private:
    const std::optional<std::string> path_;
    // The two mutexes are never held together.
    std::mutex last_mutex_;
    LastFile last_;
    std::mutex reopen_mutex_;
    std::optional<ReopenFiles> reopen_;  // taken by the first `last_files`
};

}  // namespace talvo
