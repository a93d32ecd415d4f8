// The embedded asset table: the page's build output, compressed with Brotli at
// build time and compiled into the program, decompressed when served.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talvo::assets {

// One compiled-in file: its absolute URL path ("/index.html") and its
// Brotli-compressed bytes.
struct EmbeddedAsset {
    std::string_view key;
    const unsigned char* data;
    std::size_t size;
};

// The table linked into this program. Each executable links exactly one
// generated table (the product's page, or a test page).
std::span<const EmbeddedAsset> embedded_assets();

struct Asset {
    std::string bytes;  // decompressed
    std::string mime;
};

// Resolves a request path (the URI's path after scheme and host, without the
// query) to an asset: the four candidates, the single-page fallback, failed
// decompression counting as missing, MIME from content or extension.
std::optional<Asset> resolve_asset(std::span<const EmbeddedAsset> table, std::string_view uri_path);

// Same, against the table linked into this program.
inline std::optional<Asset> resolve_asset(std::string_view uri_path) {
    return resolve_asset(embedded_assets(), uri_path);
}

}  // namespace talvo::assets
