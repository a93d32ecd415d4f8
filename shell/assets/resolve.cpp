/*
 * Resolves a request path against a table of Brotli-compressed entries. The path loses one leading
 * and one trailing slash, is percent-decoded, and is tried as up to four keys in order; the last
 * key, "/index.html", is the single-page fallback. Each key found is decompressed, and an entry
 * that fails to decode is skipped as if absent, so the next key is tried. The MIME type is chosen
 * from the matched key and the decoded bytes. Nothing is cached: every call searches the table
 * linearly and decompresses again.
 */
#include "assets.hpp"

#include <brotli/decode.h>

#include "base/text.hpp"

#include <array>
#include <cstdint>
#include <memory>

namespace talvo::assets {
namespace {

// The first entry with an equal key wins, so a duplicate key later in the table is never reached;
// nullptr means the key is absent.
const EmbeddedAsset* find(std::span<const EmbeddedAsset> table, std::string_view key) {
    for (const auto& asset : table)
        if (asset.key == key) return &asset;
    return nullptr;
}

// The whole stream must decode, and nothing may follow its end.
std::optional<std::string> decompress(const EmbeddedAsset& asset) {
    // The unique_ptr frees the decoder on every return path. The three nullptr arguments select
    // the library's default allocator.
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state) return std::nullopt;

    std::string out;
    std::size_t available_in = asset.size;
    const std::uint8_t* next_in = asset.data;
    // A 64 KiB scratch buffer is reused for each call; the output grows by appending whatever each
    // call produced.
    std::array<std::uint8_t, 64 * 1024> buffer;
    for (;;) {
        std::size_t available_out = buffer.size();
        std::uint8_t* next_out = buffer.data();
        auto result =
            BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // Appending comes before the result check, so the bytes of the final, successful call are
        // kept.
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            // Input left over after the stream's end makes the whole entry invalid, not just its
            // tail.
            if (available_in != 0) return std::nullopt;
            return out;
        }
        // Only a full buffer loops again. All input was supplied at once, so needing more input
        // means a truncated stream, and it fails like an error.
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        return std::nullopt;  // an error, or a stream cut short
    }
}

// False when the bytes are too short for the signature at that offset; the offset lets a signature
// be checked away from the start.
bool starts_with(std::string_view bytes, std::string_view magic, std::size_t offset = 0) {
    return bytes.size() >= offset + magic.size() && bytes.substr(offset, magic.size()) == magic;
}

// Binary formats told by their leading bytes. Text formats (scripts, style
// sheets, HTML) carry no signature and fall through to the extension.
std::optional<std::string> mime_from_content(std::string_view b) {
    using namespace std::string_view_literals;
    if (starts_with(b, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
    if (starts_with(b, "\xff\xd8\xff"sv)) return "image/jpeg";
    if (starts_with(b, "GIF87a"sv) || starts_with(b, "GIF89a"sv)) return "image/gif";
    if (starts_with(b, "RIFF"sv) && starts_with(b, "WEBP"sv, 8)) return "image/webp";
    if (starts_with(b, "\x00\x00\x01\x00"sv)) return "image/vnd.microsoft.icon";
    // Besides its two leading bytes, a match needs at least 14 bytes in all.
    if (starts_with(b, "BM"sv) && b.size() >= 14) return "image/bmp";
    if (starts_with(b, "wOF2"sv)) return "font/woff2";
    if (starts_with(b, "wOFF"sv)) return "font/woff";
    if (starts_with(b, "OTTO"sv)) return "font/otf";
    if (starts_with(b, "\x00\x01\x00\x00\x00"sv)) return "font/ttf";
    if (starts_with(b, "%PDF-"sv)) return "application/pdf";
    // The literal is split because a hex escape keeps consuming hex digits: written as one
    // literal, the escape would absorb the following "a".
    if (starts_with(b,
                    "\x00"
                    "asm"sv))
        return "application/wasm";
    if (starts_with(b, "glTF"sv)) return "model/gltf-binary";
    if (starts_with(b, "PK\x03\x04"sv)) return "application/zip";
    if (starts_with(b, "\x1f\x8b"sv)) return "application/gzip";
    return std::nullopt;
}

std::optional<std::string> mime_from_extension(std::string_view path) {
    // Only the last path segment is searched for a dot, so a dot in a folder name does not count:
    // "a.b/c" has no extension.
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    // Lowercased so that "LOGO.PNG" matches the "png" entry.
    std::string ext = base::ascii_lower(name.substr(dot + 1));

    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {"html", "text/html"},
        {"htm", "text/html"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"css", "text/css"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"svg", "image/svg+xml"},
        {"txt", "text/plain"},
        {"woff2", "font/woff2"},
        {"woff", "font/woff"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"ico", "image/vnd.microsoft.icon"},
        {"wasm", "application/wasm"},
        {"pdf", "application/pdf"},
        {"glb", "model/gltf-binary"},
        {"gltf", "model/gltf+json"},
        {"xml", "application/xml"},
    };
    for (auto [e, type] : types)
        if (ext == e) return std::string(type);
    return std::nullopt;
}

// SVG is decided by the extension alone. Otherwise a recognised signature beats the extension:
// "/font.dat" with a woff2 signature gets font/woff2. With neither, the answer is text/html:
// "/notes.xyz" gets text/html.
std::string mime_for(std::string_view key, std::string_view bytes) {
    auto ext = mime_from_extension(key);
    if (ext && *ext == "image/svg+xml") return *ext;
    if (auto sniffed = mime_from_content(bytes)) return *sniffed;
    if (ext) return *ext;
    return "text/html";
}

}  // namespace

std::optional<Asset> resolve_asset(std::span<const EmbeddedAsset> table, std::string_view uri_path) {
    std::string_view trimmed = uri_path;
    if (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
    // At most one slash is removed from each end, and the path is percent-decoded only afterwards,
    // so "%2F" becomes a slash inside the key: "/assets%2Fstyle.css" looks up "/assets/style.css".
    if (!trimmed.empty() && trimmed.front() == '/') trimmed.remove_prefix(1);
    std::string path = base::percent_decode(trimmed);
    // Both "" and "/" reach here empty, so the first key tried is "/index.html".
    if (path.empty()) path = "index.html";

    // For "/about/" the path is "about", and the keys tried are "/about", "/about.html",
    // "/about/index.html" and then "/index.html".
    const std::string candidates[] = {
        "/" + path,
        "/" + path + ".html",
        "/" + path + "/index.html",
        "/index.html",
    };
    for (const auto& key : candidates) {
        const EmbeddedAsset* asset = find(table, key);
        if (!asset) continue;
        auto bytes = decompress(*asset);
        if (!bytes) continue;
        // The type comes from the key that matched, not from the request: "/about" served from
        // "/about.html" gets text/html from its extension.
        std::string mime = mime_for(key, *bytes);
        return Asset{std::move(*bytes), std::move(mime)};
    }
    // Reached only when no key, not even "/index.html", is present and decodes.
    return std::nullopt;
}

}  // namespace talvo::assets
