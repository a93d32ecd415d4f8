/*
 * Checks resolve_asset both against the table linked into this test executable, whose paths and
 * contents the cases assume, and against small tables built here from broken entries. Most cases
 * compare a prefix of the served bytes and the MIME type. The broken-entry cases compare the whole
 * fallback page.
 */
#include "assets.hpp"

#include <gtest/gtest.h>

#include <vector>

using talvo::assets::embedded_assets;
using talvo::assets::EmbeddedAsset;
using talvo::assets::resolve_asset;

namespace {

// The full bytes of the linked "/index.html". The fallback cases compare against it whole, and the
// path cases compare against it as a prefix.
const std::string kIndex = "<!doctype html><title>root</title>\n";

struct Case {
    std::string path;
    std::string bytes;  // prefix of the expected content
    std::string mime;
};

}  // namespace

TEST(AssetResolution, PathsResolveThroughTheFourCandidates) {
    // "/index" and "/some/route" reach the page through different keys: the first matches
    // "/index.html" as its second key, and the second falls back. "/about/" loses its trailing
    // slash and resolves like "/about".
    const std::vector<Case> cases = {
        {"/", kIndex, "text/html"},
        {"", kIndex, "text/html"},
        {"/index.html", kIndex, "text/html"},
        {"/index", kIndex, "text/html"},
        {"/some/route", kIndex, "text/html"},
        {"/about", "<!doctype html><title>about</title>", "text/html"},
        {"/about/", "<!doctype html><title>about</title>", "text/html"},
        {"/docs", "<!doctype html><title>docs</title>", "text/html"},
        {"/docs/", "<!doctype html><title>docs</title>", "text/html"},
        {"/assets/app-AbCd1234.js", "export const x", "text/javascript"},
        {"/assets/pdf.worker.min-Dkey6ZUl.mjs", "self.onmessage", "text/javascript"},
        {"/assets/style.css", "body{", "text/css"},
        {"/with%20space.txt", "spaced", "text/plain"},
        {"/assets%2Fstyle.css", "body{", "text/css"},
        {"/bad%zzescape", kIndex, "text/html"},
    };
    for (const auto& c : cases) {
        // Labels any failure inside the loop with the path being tried.
        SCOPED_TRACE(c.path);
        auto asset = resolve_asset(c.path);
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->bytes.substr(0, c.bytes.size()), c.bytes);
        EXPECT_EQ(asset->mime, c.mime);
    }
}

TEST(AssetResolution, MimeComesFromContentThenExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/logo.png", "image/png"},
        {"/font.dat", "font/woff2"},     // recognised by its signature
        {"/icon.svg", "image/svg+xml"},  // always from the extension, whatever it holds
        {"/notes.xyz", "text/html"},     // told neither way
    };
    for (const auto& [path, mime] : cases) {
        SCOPED_TRACE(path);
        auto asset = resolve_asset(path);
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->mime, mime);
    }
}

TEST(AssetResolution, UndecodableEntriesCountAsMissing) {
    auto table = embedded_assets();
    const EmbeddedAsset* index = nullptr;
    for (const auto& a : table)
        if (a.key == "/index.html") index = &a;
    ASSERT_NE(index, nullptr);

    // A short byte array that the decoder does not accept as a complete stream.
    static const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x12};
    // The real index comes last so that the fallback key still finds a decodable page after each
    // broken entry is skipped.
    const EmbeddedAsset broken[] = {
        {"/broken.js", garbage, sizeof garbage},
        {"/cut.js", index->data, index->size / 2},  // a stream cut short
        *index,
    };
    for (const char* path : {"/broken.js", "/cut.js"}) {
        SCOPED_TRACE(path);
        auto asset = resolve_asset(broken, path);
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->bytes, kIndex);  // the single-page fallback
    }

    // Without a page to fall back to, nothing is found.
    const EmbeddedAsset only_broken[] = {{"/broken.js", garbage, sizeof garbage}};
    // The only entry fails to decode and there is no "/index.html", so every key misses.
    EXPECT_FALSE(resolve_asset(only_broken, "/broken.js"));
    // An empty table finds nothing, even for the root path.
    EXPECT_FALSE(resolve_asset({}, "/"));
}
