// Text helpers shared by the shell, the web-view layer and the asset table.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace base {

// "%2F" -> "/"; a malformed escape ("%zz", a "%" near the end) is kept as it stands.
std::string percent_decode(std::string_view text);

// Only A to Z change: names, schemes and extensions are ASCII rules, never locale ones.
std::string ascii_lower(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool valid_utf8(std::string_view text);

// The JSON string literal of a text, quotes included. Invalid UTF-8 becomes
// U+FFFD; U+2028 and U+2029 are escaped too, so the literal is also a valid
// JavaScript literal.
std::string json_string(std::string_view text);

// Appends the bytes as Base64 (the standard alphabet, with padding).
void append_base64(std::string& out, std::string_view bytes);

// A marker in a script template and the text that replaces it.
struct Slot {
    std::string_view marker;
    std::string_view text;
};

// Replaces every occurrence of each slot's marker, in the order given, with
// the JSON string literal of its text: nothing spliced into a script can end
// the literal and become code.
std::string fill_script(std::string_view script, std::initializer_list<Slot> slots);

}  // namespace base
