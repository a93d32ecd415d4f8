/*
 * Encodes and decodes the recovery state as JSON and persists each change of a shared Recovery
 * object. Records are accepted in object or array form, and the state as an object or a
 * two-element array. The state is always written back as an object through atomic writes. merge
 * filters, deduplicates and caps record lists; set, take and resolve use it, or clear lists, under
 * the mutex through update_stored. The file also removes ".name.pid.part" temporaries left by
 * processes that have ended, and decodes write_document's percent-escaped path header.
 */
#include "recovery.hpp"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include "args.hpp"
#include "base/files.hpp"
#include "json_file.hpp"
#include "last_file.hpp"
#include "opened.hpp"
#include "paths.hpp"

namespace talvo {

using webhost::Json;

namespace recovery {

base::Result<void> write_atomic(const std::string& path, std::string_view bytes) {
    return base::write_atomic(path, bytes);
}

namespace {

// Each field's value, or the decoder's message.
base::Result<std::string> text_field(const Json& field) {
    // No conversion takes place: a number or null in a text field is an error.
    if (!field.is_string()) return base::Error{invalid_type(field, "a string")};
    return field.get<std::string>();
}

base::Result<std::optional<std::string>> path_field(const Json& field) {
    // An explicit null means the document has no file; this is distinct from a wrong type.
    if (field.is_null()) return std::optional<std::string>();
    if (!field.is_string()) return base::Error{invalid_type(field, "a string")};
    return std::optional<std::string>(field.get<std::string>());
}

base::Result<std::uint64_t> since_field(const Json& field) {
    // Non-negative integers are accepted whether stored signed or unsigned. For example, -1 gives
    // "invalid value ... expected u64", while 1.5 or "5" give an invalid-type error.
    if (field.is_number_unsigned() || (field.is_number_integer() && field.get<std::int64_t>() >= 0))
        return field.get<std::uint64_t>();
    if (field.is_number_integer()) return base::Error{"invalid value: " + unexpected(field) + ", expected u64"};
    return base::Error{invalid_type(field, "u64")};
}

// A record from its fields in key order; a field left off keeps its default.
base::Result<Record> record_of(const Json& doc_id, const Json* file_path, const Json* title, const Json* since) {
    // Fields are checked in the order doc_id, file_path, title, since, and the first error found
    // is returned.
    Record out;
    auto id = text_field(doc_id);
    if (!id) return base::Error{id.error()};
    out.doc_id = std::move(id).value();
    if (file_path) {
        auto path = path_field(*file_path);
        if (!path) return base::Error{path.error()};
        out.file_path = std::move(path).value();
    }
    if (title) {
        auto text = text_field(*title);
        if (!text) return base::Error{text.error()};
        out.title = std::move(text).value();
    }
    if (since) {
        auto when = since_field(*since);
        if (!when) return base::Error{when.error()};
        out.since = when.value();
    }
    return out;
}

// All or nothing: one undecodable element rejects the whole list.
std::optional<std::vector<Record>> record_list(const Json& v) {
    if (!v.is_array()) return std::nullopt;
    std::vector<Record> out;
    for (const auto& e : v) {
        auto r = decode_record(e);
        if (!r) return std::nullopt;
        out.push_back(std::move(r).value());
    }
    return out;
}

}  // namespace

// An absent file_path is written as null, which path_field reads back as absent, so a record
// survives the round trip unchanged.
Json record_json(const Record& r) {
    return {{"doc_id", r.doc_id},
            {"file_path", r.file_path ? Json(*r.file_path) : Json(nullptr)},
            {"title", r.title},
            {"since", r.since}};
}

base::Result<Record> decode_record(const Json& v) {
    // The array form takes 2 to 4 elements, so ["d1", null] decodes to a record with title "" and
    // since 0.
    if (v.is_array()) {
        // doc_id and file_path must be there; title and since may be left off.
        if (v.size() < 2)
            return base::Error{"invalid length " + std::to_string(v.size()) +
                               ", expected struct Record with 4 elements"};
        if (v.size() > 4)
            return base::Error{"invalid length " + std::to_string(v.size()) + ", expected fewer elements in array"};
        return record_of(v[0], &v[1], v.size() > 2 ? &v[2] : nullptr, v.size() > 3 ? &v[3] : nullptr);
    }
    if (!v.is_object()) return base::Error{invalid_type(v, "struct Record")};
    // The pointer points into v and stays valid only while v does; keys other than the four are
    // ignored.
    auto field = [&](const char* key) -> const Json* {
        auto it = v.find(key);
        return it == v.end() ? nullptr : &*it;
    };
    // Unlike the array form, the object form may leave file_path out.
    if (!field("doc_id")) return base::Error{"missing field `doc_id`"};
    return record_of(*field("doc_id"), field("file_path"), field("title"), field("since"));
}

// The array form must hold exactly the pending list and then the current list. In the object form
// a missing key leaves that list empty, and any bad list rejects the whole file.
std::optional<RecoveryState> parse(std::string_view text) {
    auto value = parse_json_file(text);
    if (!value) return std::nullopt;
    RecoveryState state;
    auto into = [](const Json& list, std::vector<Record>& out) {
        auto records = record_list(list);
        if (records) out = std::move(*records);
        return records.has_value();
    };
    if (value->is_array()) {
        if (value->size() != 2 || !into((*value)[0], state.pending) || !into((*value)[1], state.current))
            return std::nullopt;
        return state;
    }
    if (!value->is_object()) return std::nullopt;
    if (auto it = value->find("pending"); it != value->end() && !into(*it, state.pending)) return std::nullopt;
    if (auto it = value->find("current"); it != value->end() && !into(*it, state.current)) return std::nullopt;
    return state;
}

// Always the object form, with pending before current, whatever form was read.
base::Result<std::string> file_text(const RecoveryState& state) {
    Json pending = Json::array(), current = Json::array();
    for (const auto& r : state.pending) pending.push_back(record_json(r));
    for (const auto& r : state.current) current.push_back(record_json(r));
    return json_file_text(Json{{"pending", pending}, {"current", current}});
}

// Records from a come before records from b, and a later record with a doc_id already taken is
// dropped. For example, a=[x] and b=[x′,y] give [x,y].
std::vector<Record> merge(const std::vector<Record>& a, const std::vector<Record>& b) {
    std::vector<Record> out;
    std::unordered_set<std::string> taken;
    auto take = [&](const Record& r) {
        // Once max_records entries are taken every later record is skipped. A record rejected here
        // or on the next line does not claim its doc_id, so a later valid record with the same id
        // still gets in.
        if (out.size() == max_records || r.doc_id.empty()) return;
        if (r.file_path && !is_absolute_path(*r.file_path)) return;
        if (taken.insert(r.doc_id).second) out.push_back(r);
    };
    for (const auto& r : a) take(r);
    for (const auto& r : b) take(r);
    return out;
}

std::optional<long> save_temporary_owner(std::string_view entry) {
    // Example: ".recovery.json.4321.part" is stripped to "recovery.json.4321", then split at its
    // last dot into the name "recovery.json" and the digits "4321", giving 4321.
    if (!entry.starts_with('.') || !entry.ends_with(".part")) return std::nullopt;
    entry = entry.substr(1, entry.size() - 1 - 5);
    auto dot = entry.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    std::string_view name = entry.substr(0, dot), digits = entry.substr(dot + 1);
    // At most nine digits with no leading zero, so "0" and "012" are refused and the value always
    // fits a long without stol throwing.
    if (digits.empty() || digits.size() > 9 || digits.front() == '0' ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    if (!last_file::is_document(name) && name != "recovery.json" && name != "last-file.json") return std::nullopt;
    return std::stol(std::string(digits));
}

void remove_stale_temporaries(const std::vector<std::string>& folders) {
    // A pid counts as ended only when kill reports ESRCH. A process that exists but cannot be
    // signalled (EPERM) counts as running, and this process's own temporaries are never removed.
    const long self = ::getpid();
    auto ended = [&](long pid) { return pid != self && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; };
    // The set lists each folder once, since many documents may share a parent folder.
    for (const auto& folder : std::set<std::string>(folders.begin(), folders.end())) {
        std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
        if (!listing) continue;
        // The directory's descriptor anchors fstatat and unlinkat, so each entry is looked up in
        // the listed folder itself.
        const int dir = ::dirfd(listing.get());
        while (const dirent* entry = ::readdir(listing.get())) {
            auto owner = save_temporary_owner(entry->d_name);
            struct stat info {};
            // AT_SYMLINK_NOFOLLOW makes a link with a temporary's name read as a link, not a
            // regular file, so it is skipped. A failed unlink is ignored.
            if (!owner || !ended(*owner) || ::fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(info.st_mode))
                continue;
            ::unlinkat(dir, entry->d_name, 0);
        }
    }
}

base::Result<std::string> decode_path_header(std::string_view value) {
    // Only printable ASCII and tab may appear in the raw header value; anything else is answered
    // like a missing header.
    for (unsigned char c : value)
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return base::Error{"write_document: no path header"};
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string path;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            path += value[i];
            continue;
        }
        // An escape needs two characters after '%', so a trailing "%4" fails.
        if (i + 2 >= value.size()) return base::Error{"bad escape in path"};
        // The two characters are read as an unsigned number in base 16, which
        // lets a plus sign stand before a single digit.
        char high = value[i + 1], low = value[i + 2];
        // For example, "%41" gives 0x41, "%e9" and "%E9" both give 0xE9, and "%+7" gives 7.
        int byte = high == '+' ? digit(low) : (digit(high) < 0 || digit(low) < 0 ? -1 : digit(high) * 16 + digit(low));
        if (byte < 0) return base::Error{"bad escape in path"};
        path += static_cast<char>(byte);
        i += 2;
    }
    // The decoded bytes must be UTF-8: "%C3%A9" passes, while a lone "%FF" fails.
    if (!is_utf8(path)) return base::Error{"path is not UTF-8"};
    return path;
}

base::Result<void> write_document(const webhost::Args& args) {
    const auto* raw = std::get_if<webhost::RawBody>(&args);
    // The document bytes arrive only as a raw body, with the target path carried in the "path"
    // header.
    if (!raw) return base::Error{"write_document expects the file as a raw body"};
    auto header = raw->headers.find("path");
    if (header == raw->headers.end()) return base::Error{"write_document: no path header"};
    auto path = decode_path_header(header->second);
    if (!path) return base::Error{path.error()};
    // The decoded path must be absolute and name a document file.
    if (!is_absolute_path(path.value()) || !last_file::is_document(path.value()))
        return base::Error{path.value() + " is not a document file"};
    // A document that is a link is saved to the file it leads to only when
    // that is itself an existing document file.
    auto only_documents = [](const std::string& target) -> base::Result<void> {
        if (last_file::is_document(target)) return {};
        return base::Error{"links to " + target + ", which is not a document file"};
    };
    if (auto written = base::write_atomic(path.value(), raw->bytes, only_documents); !written)
        return base::Error{path.value() + ": " + written.error()};
    return {};
}

}  // namespace recovery

base::Result<void> RecoveryState::store(const std::string& path) const {
    // If encoding fails, the error is returned and the file is not touched.
    auto text = recovery::file_text(*this);
    if (!text) return base::Error{text.error()};
    return recovery::write_atomic(path, text.value());
}

std::shared_ptr<Recovery> Recovery::load(std::optional<std::string> data_folder) {
    if (!data_folder) return std::make_shared<Recovery>(std::nullopt, RecoveryState{});
    std::string path = *data_folder + "/recovery.json";
    RecoveryState state;
    // A file that cannot be read or parsed leaves the state empty, but the path is kept, so the
    // next update writes the file over it.
    if (auto text = base::read_file(path))
        if (auto parsed = recovery::parse(text.value())) state = std::move(*parsed);
    return std::make_shared<Recovery>(std::move(path), std::move(state));
}

base::Result<void> Recovery::set(const std::vector<Record>& docs) {
    // Only current is replaced, with the page's list filtered and deduplicated by merge; pending
    // stays as it is.
    return update_stored(mutex_, state_, path_, [&](RecoveryState& s) { s.current = recovery::merge(docs, {}); });
}

base::Result<std::vector<Record>> Recovery::take(Opened& opened) {
    std::vector<Record> pending;
    auto updated = update_stored(mutex_, state_, path_, [&](RecoveryState& s) {
        // current goes first, so its record wins over a pending one with the same doc_id. For
        // example, current=[x′] and pending=[x,y] give pending=[x′,y], and current becomes empty.
        s.pending = recovery::merge(s.current, s.pending);
        s.current.clear();
        pending = s.pending;
    });
    if (!updated) return base::Error{updated.error()};
    // The page is offered, and may read the files of, only records of a
    // document: a file_path that names anything else stays in the file,
    // never handed over.
    std::vector<Record> answer;
    std::vector<std::string> documents;
    for (auto& r : pending) {
        // A record without a file_path is always handed over; one with a path is handed over only
        // when is_document_path accepts it.
        if (r.file_path && !last_file::is_document_path(*r.file_path)) continue;
        if (r.file_path) documents.push_back(*r.file_path);
        answer.push_back(std::move(r));
    }
    opened.add(documents);
    return answer;
}

base::Result<void> Recovery::resolve() {
    // Only pending is cleared; this run's current list stays.
    return update_stored(mutex_, state_, path_, [](RecoveryState& s) { s.pending.clear(); });
}

RecoveryState Recovery::snapshot() {
    // A copy of the whole state taken under the lock, so callers read it without holding the
    // mutex.
    std::scoped_lock lock(mutex_);
    return state_;
}

}  // namespace talvo
