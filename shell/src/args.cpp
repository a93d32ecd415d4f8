/*
 * Turns one IPC call's arguments into typed values by key. `field` finds the value in the JSON
 * object payload, and each typed reader then checks its kind. Every failure goes through
 * `failure`, so the message names the key and the command. `unexpected` and `invalid_type` supply
 * the wording for a value of the wrong kind: a number 5 where a string was wanted gives "invalid
 * type: integer `5`, expected a string". A reader holds only a reference to the call's arguments,
 * so it must not outlive them.
 */
#include "args.hpp"

namespace talvo {

using webhost::Json;

// Names a value by its kind for an error message; scalars include their text so the page sees what
// it sent, while sequences and maps are named without their contents.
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
            // The replace handler substitutes invalid UTF-8 instead of throwing, so even a
            // malformed string still gives a message; the dump already carries the JSON quotes.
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

base::Error ArgReader::failure(const char* key, const std::string& message) const {
    return base::Error{"invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + message};
}

base::Result<const Json*> ArgReader::field(const char* key) const {
    // A bytes payload has no keys, so every keyed read fails on it with this message.
    const Json* all = std::get_if<Json>(&args_);
    if (!all)
        return failure(
            key, "command " + command_ + " expected a value for key " + key + " but the IPC call used a bytes payload");
    // A payload that is not an object, such as an array or a scalar, is treated like one without
    // the key.
    if (all->is_object())
        if (auto it = all->find(key); it != all->end()) return &*it;
    return failure(key, "command " + command_ + " missing required key " + key);
}

base::Result<std::string> ArgReader::string(const char* key) const {
    auto v = field(key);
    if (!v) return base::Error{v.error()};
    if (!v.value()->is_string()) return failure(key, invalid_type(*v.value(), "a string"));
    return v.value()->get<std::string>();
}

base::Result<bool> ArgReader::boolean(const char* key) const {
    auto v = field(key);
    if (!v) return base::Error{v.error()};
    if (!v.value()->is_boolean()) return failure(key, invalid_type(*v.value(), "a boolean"));
    return v.value()->get<bool>();
}

// The first element that is not a string fails the whole read, so a partial list is never
// returned.
base::Result<std::vector<std::string>> ArgReader::strings(const char* key) const {
    auto v = field(key);
    if (!v) return base::Error{v.error()};
    if (!v.value()->is_array()) return failure(key, invalid_type(*v.value(), "a sequence"));
    std::vector<std::string> out;
    for (const auto& e : *v.value()) {
        if (!e.is_string()) return failure(key, invalid_type(e, "a string"));
        out.push_back(e.get<std::string>());
    }
    return out;
}

base::Result<std::optional<std::string>> ArgReader::optional_string(const char* key) const {
    const Json* all = std::get_if<Json>(&args_);
    // Absent covers a non-object payload, a missing key and an explicit null; a bytes payload
    // falls through to `field`, which reports it as an error even for an optional key.
    if (all && (!all->is_object() || !all->contains(key) || (*all)[key].is_null())) return std::optional<std::string>();
    auto v = field(key);
    if (!v) return base::Error{v.error()};
    if (!v.value()->is_string()) return failure(key, invalid_type(*v.value(), "a string"));
    return std::optional<std::string>(v.value()->get<std::string>());
}

base::Result<Json> ArgReader::any(const char* key) const {
    auto v = field(key);
    if (!v) return base::Error{v.error()};
    return *v.value();
}

// Each element is decoded by recovery::decode_record, and the first decode error becomes this
// key's failure text.
base::Result<std::vector<Record>> ArgReader::records(const char* key) const {
    auto v = field(key);
    if (!v) return base::Error{v.error()};
    if (!v.value()->is_array()) return failure(key, invalid_type(*v.value(), "a sequence"));
    std::vector<Record> out;
    for (const auto& e : *v.value()) {
        auto r = recovery::decode_record(e);
        if (!r) return failure(key, r.error());
        out.push_back(std::move(r).value());
    }
    return out;
}

}  // namespace talvo
