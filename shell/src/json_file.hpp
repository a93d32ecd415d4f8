// The shell's own JSON files: read strictly (one value with only white space
// around it, no key given twice in any object) and written pretty-printed
// with a two-space indent and no final line end.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "webhost/webhost.hpp"

namespace talvo {

// Nothing when the text is not such a value.
std::optional<webhost::Json> parse_json_file(std::string_view text);

// The file's bytes; fails when a text in the value is not UTF-8.
base::Result<std::string> json_file_text(const webhost::Json& value);

// Applies `change` to a file's record and stores it at `path` when the record
// really changed; no path, nothing is written. The lock is held across the
// write so writes never interleave.
template <class Record, class Change>
base::Result<void> update_stored(std::mutex& mutex, Record& record, const std::optional<std::string>& path,
                                 Change&& change) {
    std::scoped_lock lock(mutex);
    const Record before = record;
    change(record);
    if (!path || record == before) return {};
    if (auto stored = record.store(*path); !stored) return base::Error{*path + ": " + stored.error()};
    return {};
}

}  // namespace talvo
