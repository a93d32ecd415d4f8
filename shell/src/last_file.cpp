/*
 * Reads, compares and writes last-file.json and serves its contents through Recent. The file is
 * accepted either as a four-element array (path, reopen flag, open files, active) or as an object
 * in which each known key is optional, and it is always written back as the object. Recent keeps
 * the record under one mutex and the reopen list under another. Every change goes through
 * update_stored, which writes the file only when the record differs under the path-aware equality.
 */
#include "last_file.hpp"

#include <algorithm>
#include <set>

#include "base/files.hpp"
#include "base/text.hpp"
#include "json_file.hpp"
#include "opened.hpp"
#include "paths.hpp"

namespace talvo {

using webhost::Json;

namespace {

// Two absent paths are equal, an absent path never equals a present one, and present paths compare
// with same_path rather than as text.
bool same_optional_path(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || same_path(*a, *b);
}

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Null leaves into untouched, so the absent default stays; any type other than null or string
// rejects the whole file.
bool read_optional_path(const Json& v, std::optional<std::string>& into) {
    if (v.is_null()) return true;
    if (!v.is_string()) return false;
    into = v.get<std::string>();
    return true;
}

bool read_reopen(const Json& v, bool& into) {
    if (!v.is_boolean()) return false;
    into = v.get<bool>();
    return true;
}

// Null keeps open_files absent, which means falling back to path; an empty array is kept as an
// empty list.
bool read_open_files(const Json& v, std::optional<std::vector<std::string>>& into) {
    if (v.is_null()) return true;
    if (!v.is_array()) return false;
    std::vector<std::string> paths;
    for (const auto& e : v) {
        if (!e.is_string()) return false;
        paths.push_back(e.get<std::string>());
    }
    into = std::move(paths);
    return true;
}

}  // namespace

// Open-file lists match only when they have the same length and each pair in order is the same
// path, so a reordered list counts as a change.
bool operator==(const LastFile& a, const LastFile& b) {
    if (a.reopen_last != b.reopen_last || !same_optional_path(a.path, b.path) ||
        !same_optional_path(a.active, b.active) || a.open_files.has_value() != b.open_files.has_value())
        return false;
    if (!a.open_files) return true;
    return std::equal(a.open_files->begin(), a.open_files->end(), b.open_files->begin(), b.open_files->end(),
                      [](const auto& x, const auto& y) { return same_path(x, y); });
}

namespace last_file {

bool is_document(std::string_view path) {
    auto ext = file_extension(path);
    // A missing extension or one that is not UTF-8 is rejected before case folding; after folding,
    // for example, TALVO and Kelda both match.
    if (!ext || !is_utf8(*ext)) return false;
    auto lower = base::ascii_lower(*ext);
    return lower == "talvo" || lower == "kelda";
}

bool is_document_path(std::string_view path) {
    return is_absolute_path(path) && path.find('\0') == std::string_view::npos && is_document(path);
}

std::optional<LastFile> parse(std::string_view text) {
    auto value = parse_json_file(text);
    if (!value) return std::nullopt;
    LastFile record;
    // The array form must have exactly four elements in this fixed order; for example, [null,
    // true, null, null] gives the defaults.
    if (value->is_array()) {
        const Json& v = *value;
        if (v.size() != 4 || !read_optional_path(v[0], record.path) || !read_reopen(v[1], record.reopen_last) ||
            !read_open_files(v[2], record.open_files) || !read_optional_path(v[3], record.active))
            return std::nullopt;
        return record;
    }
    // Any other top-level value, such as a number, a string or null, is rejected.
    if (!value->is_object()) return std::nullopt;
    auto field = [&](const char* key) -> const Json* {
        auto it = value->find(key);
        return it == value->end() ? nullptr : &*it;
    };
    // A missing key keeps its default and unknown keys are ignored, but a present key of the wrong
    // type rejects the file.
    if (auto* v = field("path"); v && !read_optional_path(*v, record.path)) return std::nullopt;
    if (auto* v = field("reopen_last"); v && !read_reopen(*v, record.reopen_last)) return std::nullopt;
    if (auto* v = field("open_files"); v && !read_open_files(*v, record.open_files)) return std::nullopt;
    if (auto* v = field("active"); v && !read_optional_path(*v, record.active)) return std::nullopt;
    return record;
}

base::Result<std::string> file_text(const LastFile& record) {
    Json open_files = record.open_files ? Json(*record.open_files) : Json(nullptr);
    return json_file_text(Json{{"path", optional_text(record.path)},
                               {"reopen_last", record.reopen_last},
                               {"open_files", open_files},
                               {"active", optional_text(record.active)}});
}

std::optional<ReopenFiles> reopen_files(const LastFile& record, bool launch_brought_documents) {
    if (launch_brought_documents || !record.reopen_last) return std::nullopt;
    ReopenFiles reopen;
    if (record.open_files) {
        // Entries are filtered here rather than at parse, so a relative path or one containing NUL
        // read from the file is dropped silently while the record still keeps it.
        for (const auto& p : *record.open_files)
            if (last_file::is_document_path(p)) reopen.paths.push_back(p);
    } else if (record.path && last_file::is_document_path(*record.path)) {
        reopen.paths.push_back(*record.path);
    }
    // The active path is offered only when it is one of the kept paths.
    if (record.active && std::any_of(reopen.paths.begin(), reopen.paths.end(),
                                     [&](const auto& p) { return same_path(p, *record.active); }))
        reopen.active = record.active;
    return reopen;
}

}  // namespace last_file

base::Result<void> LastFile::store(const std::string& path) const {
    auto text = last_file::file_text(*this);
    // A text that is not UTF-8 fails here, before anything is written.
    if (!text) return base::Error{text.error()};
    return base::write_atomic(path, text.value());
}

std::shared_ptr<Recent> Recent::load(std::optional<std::string> config_folder, bool launch_brought_documents) {
    std::optional<std::string> path;
    LastFile record;
    // Without a folder path_ stays empty, so every later update_stored skips the write.
    if (config_folder) {
        path = *config_folder + "/last-file.json";
        // An unreadable or invalid file leaves the default record in place, and the file is
        // overwritten by the first change that alters that record.
        if (auto text = base::read_file(*path))
            if (auto parsed = last_file::parse(text.value())) record = std::move(*parsed);
    }
    auto reopen = last_file::reopen_files(record, launch_brought_documents);
    return std::make_shared<Recent>(std::move(path), std::move(record), std::move(reopen));
}

Json Recent::last_files(Opened& opened) {
    std::optional<ReopenFiles> taken;
    {
        std::scoped_lock lock(reopen_mutex_);
        // Swapping under the lock makes the list one-shot: the first caller takes it, and every
        // later call finds reopen_ empty and answers null.
        taken.swap(reopen_);
    }
    if (!taken || taken->paths.empty()) return nullptr;
    // Adding the paths to Opened is what allows the page to read them afterwards through
    // open_opened_file.
    Json paths = opened.add(taken->paths);
    // The active path goes through path_text so that it matches the text form used for the paths.
    return Json{{"paths", paths}, {"active", taken->active ? Json(path_text(*taken->active)) : Json(nullptr)}};
}

base::Result<void> Recent::remember_file(const std::string& path) {
    // A path that is not a document path is ignored and reported as success.
    if (!last_file::is_document_path(path)) return {};
    return update_stored(last_mutex_, last_, path_, [&](LastFile& r) { r.path = path; });
}

base::Result<void> Recent::forget_last_file(const std::string& path) {
    return update_stored(last_mutex_, last_, path_, [&](LastFile& r) {
        // Each of the three places is cleared separately, so a path that was saved, open and
        // active leaves all three in a single write.
        if (r.path && same_path(*r.path, path)) r.path.reset();
        if (r.open_files) std::erase_if(*r.open_files, [&](const auto& p) { return same_path(p, path); });
        if (r.active && same_path(*r.active, path)) r.active.reset();
    });
}

base::Result<void> Recent::set_open_files(const std::vector<std::string>& paths,
                                          const std::optional<std::string>& active) {
    // Each path once, the first occurrence, in time linear in the list.
    std::vector<std::string> kept;
    // Keys compare by path_key, so two spellings of the same path count once, and the spelling
    // that is kept is the first.
    std::set<PathKey> seen;
    for (const auto& p : paths)
        if (last_file::is_document_path(p) && seen.insert(path_key(p)).second) kept.push_back(p);
    std::optional<std::string> kept_active;
    // The active path is stored as given only when its key is among the kept paths; otherwise
    // active is cleared.
    if (active && seen.contains(path_key(*active))) kept_active = active;
    return update_stored(last_mutex_, last_, path_, [&](LastFile& r) {
        r.open_files = kept;
        r.active = kept_active;
    });
}

base::Result<void> Recent::set_reopen_last(bool on) {
    return update_stored(last_mutex_, last_, path_, [&](LastFile& r) { r.reopen_last = on; });
}

bool Recent::reopen_last() {
    std::scoped_lock lock(last_mutex_);
    return last_.reopen_last;
}

void Recent::reopen_open_files() {
    // snapshot releases last_mutex_ before reopen_mutex_ is taken, so the two locks are never held
    // together.
    LastFile open = snapshot();
    // Forcing the flag on changes only this copy; the stored record keeps the user's choice.
    open.reopen_last = true;
    // Only the documents open at the end, not the last file saved besides them.
    open.path.reset();
    // False is passed because a reload of the page is not a launch that brought documents, so only
    // the record decides.
    auto reopen = last_file::reopen_files(open, false);
    std::scoped_lock lock(reopen_mutex_);
    reopen_ = std::move(reopen);
}

LastFile Recent::snapshot() {
    std::scoped_lock lock(last_mutex_);
    return last_;
}

}  // namespace talvo
