#include "args.hpp"

namespace talvo {

using webhost::Json;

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
        auto r = recovery::decode_record(e);
        if (!r) return fail(key, r.error()), std::nullopt;
        out.push_back(std::move(r).value());
    }
    return out;
}

}  // namespace talvo
