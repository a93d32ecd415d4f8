/*
 * Implements the text helpers as byte loops, except json_string, which leaves JSON escaping to
 * nlohmann::json and then escapes the two line separators itself; fill_script quotes every spliced
 * text through json_string.
 */
#include "base/text.hpp"

#include <nlohmann/json.hpp>

namespace base {

std::string percent_decode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the '%': "100%" and "%4" fall through and are copied as they
        // stand, and "%41%" gives "A%".
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                // With the loop's ++i, this moves past all three characters of the escape.
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Strict: no overlong forms, no surrogates, nothing past U+10FFFF.
bool valid_utf8(std::string_view text) {
    auto continuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        // The range the second byte must fall in; E0, ED, F0 and F4 narrow it, ruling out overlong
        // forms, surrogates and code points past U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            // Reached for continuation bytes used as leads (0x80 to 0xBF), for 0xC0 and 0xC1,
            // whose two-byte forms are always overlong, and for 0xF5 upward.
            return false;
        }
        // Checked before any later byte is read: "a\xe2\x82" ends one byte short and is refused
        // here.
        if (i + length > text.size()) {
            return false;
        }
        const auto second = static_cast<unsigned char>(text[i + 1]);
        // Example: "\xed\xa0\x80" has 0xA0 above the 0x9F limit set for ED, so the surrogate is
        // refused.
        if (second < low || second > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (!continuation(static_cast<unsigned char>(text[i + k]))) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

std::string json_string(std::string_view text) {
    // The replace handler turns invalid UTF-8 into U+FFFD; with ensure_ascii false, the separators
    // stay raw UTF-8 until the loop below.
    std::string literal =
        nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // JSON allows the two line separators raw; a JavaScript literal before
    // ES2019 does not, and escaping them costs nothing.
    for (std::string_view sep : {"\u2028", "\u2029"}) {
        std::string escaped = sep == "\u2028" ? "\\u2028" : "\\u2029";
        for (auto at = literal.find(sep); at != std::string::npos; at = literal.find(sep, at + escaped.size()))
            literal.replace(at, sep.size(), escaped);
    }
    return literal;
}

void append_base64(std::string& out, std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    // whole is the length rounded down to full three-byte groups; the output grows once, by four
    // characters per started group, so 5 bytes give 8.
    const std::size_t whole = bytes.size() / 3 * 3, start = out.size();
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char* at = out.data() + start;
    for (std::size_t i = 0; i < whole; i += 3) {
        const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
        at[0] = digits[v >> 18];
        at[1] = digits[(v >> 12) & 63];
        at[2] = digits[(v >> 6) & 63];
        at[3] = digits[v & 63];
        at += 4;
    }
    if (const std::size_t rest = bytes.size() - whole; rest > 0) {
        // The last one or two bytes, zero-padded: "fo" gives v = 0x666F00, written as "Zm8=".
        const unsigned v = unsigned(in[whole]) << 16 | (rest == 2 ? unsigned(in[whole + 1]) << 8 : 0u);
        at[0] = digits[v >> 18];
        at[1] = digits[(v >> 12) & 63];
        at[2] = rest == 2 ? digits[(v >> 6) & 63] : '=';
        at[3] = '=';
    }
}

std::string fill_script(std::string_view script, std::initializer_list<Slot> slots) {
    std::string out(script);
    for (const auto& slot : slots) {
        std::string with = json_string(slot.text);
        // The search resumes after the inserted literal, so a text holding this slot's marker is
        // not replaced again by this slot.
        for (auto at = out.find(slot.marker); at != std::string::npos; at = out.find(slot.marker, at + with.size()))
            out.replace(at, slot.marker.size(), with);
    }
    return out;
}

}  // namespace base
