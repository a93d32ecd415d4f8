#include "args.hpp"

namespace talvo {
namespace {

using webhost::Json;

// How the decoder names an unexpected value.
std::string unexpected(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer `" + v.dump() + "`";
        case Json::value_t::number_float:
            return "floating point `" + v.dump() + "`";
        case Json::value_t::string:
            return "string " + v.dump(-1, ' ', false, Json::error_handler_t::replace);
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        default:
            return "value";
    }
}

std::string invalid_type(const Json& v, std::string_view expected) {
    return "invalid type: " + unexpected(v) + ", expected " + std::string(expected);
}

// A record element's message, or empty when it decodes. A record is an object
// (`title` and `since` default to empty and 0) or an array of its values in
// key order, of which `title` and `since` may be left off.
std::string decode_record(const Json& v, Record& out) {
    auto text = [](const Json& field, std::string& into) -> std::string {
        if (!field.is_string()) return invalid_type(field, "a string");
        into = field.get<std::string>();
        return {};
    };
    auto path = [](const Json& field, std::optional<std::string>& into) -> std::string {
        if (field.is_null()) return {};
        if (!field.is_string()) return invalid_type(field, "a string");
        into = field.get<std::string>();
        return {};
    };
    auto since = [](const Json& field, std::uint64_t& into) -> std::string {
        if (field.is_number_unsigned())
            into = field.get<std::uint64_t>();
        else if (field.is_number_integer() && field.get<std::int64_t>() >= 0)
            into = field.get<std::uint64_t>();
        else if (field.is_number_integer())
            return "invalid value: " + unexpected(field) + ", expected u64";
        else
            return invalid_type(field, "u64");
        return {};
    };
    if (v.is_array()) {
        if (v.size() < 2)
            return "invalid length " + std::to_string(v.size()) + ", expected struct Record with 4 elements";
        if (v.size() > 4) return "invalid length " + std::to_string(v.size()) + ", expected fewer elements in array";
        if (auto e = text(v[0], out.doc_id); !e.empty()) return e;
        if (auto e = path(v[1], out.file_path); !e.empty()) return e;
        if (v.size() > 2)
            if (auto e = text(v[2], out.title); !e.empty()) return e;
        if (v.size() > 3)
            if (auto e = since(v[3], out.since); !e.empty()) return e;
        return {};
    }
    if (!v.is_object()) return invalid_type(v, "struct Record");
    auto doc_id = v.find("doc_id");
    if (doc_id == v.end()) return "missing field `doc_id`";
    if (auto e = text(*doc_id, out.doc_id); !e.empty()) return e;
    if (auto it = v.find("file_path"); it != v.end())
        if (auto e = path(*it, out.file_path); !e.empty()) return e;
    if (auto it = v.find("title"); it != v.end())
        if (auto e = text(*it, out.title); !e.empty()) return e;
    if (auto it = v.find("since"); it != v.end())
        if (auto e = since(*it, out.since); !e.empty()) return e;
    return {};
}

}  // namespace

void ArgReader::fail(const char* key, const std::string& message) {
    error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + message;
}

const webhost::Json* ArgReader::field(const char* key) {
    const Json* all = std::get_if<Json>(&args_);
    if (!all) {
        fail(key,
             "command " + command_ + " expected a value for key " + key + " but the IPC call used a bytes payload");
        return nullptr;
    }
    if (all->is_object())
        if (auto it = all->find(key); it != all->end()) return &*it;
    fail(key, "command " + command_ + " missing required key " + key);
    return nullptr;
}

std::optional<std::string> ArgReader::string(const char* key) {
    const Json* v = field(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) return fail(key, invalid_type(*v, "a string")), std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> ArgReader::boolean(const char* key) {
    const Json* v = field(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) return fail(key, invalid_type(*v, "a boolean")), std::nullopt;
    return v->get<bool>();
}

std::optional<std::vector<std::string>> ArgReader::strings(const char* key) {
    const Json* v = field(key);
    if (!v) return std::nullopt;
    if (!v->is_array()) return fail(key, invalid_type(*v, "a sequence")), std::nullopt;
    std::vector<std::string> out;
    for (const auto& e : *v) {
        if (!e.is_string()) return fail(key, invalid_type(e, "a string")), std::nullopt;
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::optional<std::optional<std::string>> ArgReader::optional_string(const char* key) {
    const Json* all = std::get_if<Json>(&args_);
    if (all && (!all->is_object() || !all->contains(key) || (*all)[key].is_null())) return std::optional<std::string>();
    const Json* v = field(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) return fail(key, invalid_type(*v, "a string")), std::nullopt;
    return std::optional<std::string>(v->get<std::string>());
}

std::optional<webhost::Json> ArgReader::any(const char* key) {
    const Json* v = field(key);
    if (!v) return std::nullopt;
    return *v;
}

std::optional<std::vector<Record>> ArgReader::records(const char* key) {
    const Json* v = field(key);
    if (!v) return std::nullopt;
    if (!v->is_array()) return fail(key, invalid_type(*v, "a sequence")), std::nullopt;
    std::vector<Record> out;
    for (const auto& e : *v) {
        Record r;
        if (auto message = decode_record(e, r); !message.empty()) return fail(key, message), std::nullopt;
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace talvo
