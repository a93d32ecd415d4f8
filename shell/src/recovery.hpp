// What must survive a crash: documents are written atomically, and the records
// of the page's unsaved documents are kept in recovery.json, handed back once
// at the next start and forgotten when the page has dealt with them.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "webhost/webhost.hpp"

namespace talvo {

class Opened;

// One recoverable unsaved document.
struct Record {
    std::string doc_id;
    std::optional<std::string> file_path;
    std::string title;
    std::uint64_t since = 0;
    friend bool operator==(const Record&, const Record&) = default;
};

// The content of recovery.json.
struct RecoveryState {
    std::vector<Record> pending;  // the previous run's records not yet resolved
    std::vector<Record> current;  // this run's unsaved documents as the page last reported them
    friend bool operator==(const RecoveryState&, const RecoveryState&) = default;

    base::Result<void> store(const std::string& path) const;
};

namespace recovery {

// Replaces the file at `path` with `bytes` so that it holds either the old or
// the new content, also after a machine crash.
base::Result<void> write_atomic(const std::string& path, std::string_view bytes);

// A record from its object or array form; the text says why not.
base::Result<Record> decode_record(const webhost::Json& value);

// A record as the page and recovery.json see it, keys in their order.
webhost::Json record_json(const Record& record);

// recovery.json's text to a state; nothing when it is not a valid one.
std::optional<RecoveryState> parse(std::string_view text);
// The exact bytes of recovery.json.
base::Result<std::string> file_text(const RecoveryState& state);

// More unsaved documents than anyone keeps open: a longer list was not
// written by the page, and is cut here rather than handed on.
inline constexpr std::size_t max_records = 1000;

// a then b, without records of an empty doc_id or a relative file_path, and
// without a doc_id seen before (the first wins); at most `max_records`, in
// time linear in the lists.
std::vector<Record> merge(const std::vector<Record>& a, const std::vector<Record>& b);

// The process whose save left `entry`, a temporary named ".", the target's
// name, ".", the process id, ".part", beside a document or beside
// recovery.json or last-file.json; nothing for any other name.
std::optional<long> save_temporary_owner(std::string_view entry);

// Removes from each folder the save temporaries of processes that no longer
// run: what a save killed half-way left. Only regular files are removed, and
// only those whose name says what they are; a folder that cannot be listed is
// passed over.
void remove_stale_temporaries(const std::vector<std::string>& folders);

// The "path" header of `write_document` decoded to the target path, or the
// answer's error text.
base::Result<std::string> decode_path_header(std::string_view value);

// The body of `write_document`: null, or the error text.
base::Result<void> write_document(const webhost::Args& args);

}  // namespace recovery

class Recovery {
public:
    // Reads recovery.json in the data folder; a missing or invalid file gives
    // an empty state. No folder: nothing is ever written.
    static std::shared_ptr<Recovery> load(std::optional<std::string> data_folder);
    Recovery(std::optional<std::string> path, RecoveryState state) : path_(std::move(path)), state_(std::move(state)) {}

    base::Result<void> set(const std::vector<Record>& docs);
    base::Result<std::vector<Record>> take(Opened& opened);
    base::Result<void> resolve();

    RecoveryState snapshot();

private:
    const std::optional<std::string> path_;
    std::mutex mutex_;
    RecoveryState state_;
};

}  // namespace talvo
