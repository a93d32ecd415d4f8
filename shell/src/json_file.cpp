/*
 * Reads the shell's JSON files strictly and writes them back. Parsing runs with a callback that
 * keeps one set of keys for each object still open, so a key repeated within the same object marks
 * the whole text invalid. A failed parse and a repeated key both give nothing.
 */
#include "json_file.hpp"

#include <set>
#include <vector>

namespace talvo {

using webhost::Json;

std::optional<Json> parse_json_file(std::string_view text) {
    // The parser would skip a byte-order mark; the files allow white space only.
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    std::vector<std::set<std::string>> open_objects;
    bool repeated = false;
    auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
                open_objects.emplace_back();
                break;
            case Json::parse_event_t::object_end:
                open_objects.pop_back();
                break;
            case Json::parse_event_t::key:
                // A key is checked only against its innermost object, so the same key may appear
                // in both a parent and a nested object.
                if (!open_objects.back().insert(parsed.get<std::string>()).second) repeated = true;
                break;
            default:
                break;
        }
        return true;
    };
    // With exceptions turned off, malformed text comes back as a discarded value instead of
    // throwing.
    Json value = Json::parse(text, watch, false);
    if (value.is_discarded() || repeated) return std::nullopt;
    return value;
}

base::Result<std::string> json_file_text(const Json& value) {
    try {
        return value.dump(2);
    } catch (const Json::type_error&) {
        return base::Error{"path contains invalid UTF-8 characters"};
    }
}

}  // namespace talvo
