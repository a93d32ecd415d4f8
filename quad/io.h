// Request and answer format of kelda-quad (protocol 1): the header line, the raw
// little-endian payload arrays and the answer arrays.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quad {

// The parsed header line: the command word and the key=value items, the last
// value of a repeated key winning.
struct Header {
    std::string command;
    std::map<std::string, std::string> items;

    // The key's value as strtod reads it, or `fallback` when the key is absent.
    double num(const std::string& key, double fallback) const;
    // The key's comma-separated values; empty when the key is absent or empty.
    std::vector<double> list(const std::string& key) const;
};

// Reads and parses one header line; on failure `error` holds the message.
bool read_header(std::FILE* in, Header& header, std::string& error);

// The bytes still to come on `in` when it is a regular file; 0 when that is
// not known (a pipe, a terminal, a memory stream).
std::uint64_t bytes_ahead(std::FILE* in);

// Reads exactly `count` items, each its own raw bytes (8-byte values: binary64,
// signed 64-bit integers, 3-vectors of binary64); false on a short read. Never
// allocates ahead of the bytes that actually arrive: a request that claims a
// huge count but stops short ends as a short read, not as an allocation of the
// claimed size. Where the file is known to hold the whole list, storage of its
// final size is taken at once; otherwise the list grows as the bytes come, and
// a short input costs no more memory than it brought. The bytes pass through a
// block that stays in the caches, so that the list's storage is written once,
// where reading into a list of the final size would first have filled it with
// zeros.
template <typename T>
bool read_items(std::FILE* in, std::vector<T>& list, std::uint64_t count) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 8 == 0);
    list.clear();
    if (count == 0) return true;
    if (count <= bytes_ahead(in) / sizeof(T)) list.reserve(static_cast<std::size_t>(count));
    constexpr std::uint64_t chunk = (std::uint64_t{1} << 18) / sizeof(T);
    const auto block = std::make_unique_for_overwrite<T[]>(static_cast<std::size_t>(std::min(count, chunk)));
    while (list.size() < count) {
        const std::size_t have = list.size();
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - have, chunk));
        if (list.capacity() < have + want) {
            const std::uint64_t grown = std::max<std::uint64_t>(have + want, 2 * static_cast<std::uint64_t>(have));
            list.reserve(static_cast<std::size_t>(std::min(count, grown)));
        }
        const std::size_t got = std::fread(block.get(), sizeof(T), want, in);
        list.insert(list.end(), block.get(), block.get() + got);
        if (got < want) return false;
    }
    return true;
}

inline bool read_f64(std::FILE* in, std::vector<double>& list, std::uint64_t count) {
    return read_items(in, list, count);
}
inline bool read_i64(std::FILE* in, std::vector<std::int64_t>& list, std::uint64_t count) {
    return read_items(in, list, count);
}

// Reads `count` pairs of signed 64-bit integers (2 * count raw values).
bool read_pairs(std::FILE* in, std::vector<std::pair<std::int64_t, std::int64_t>>& list, std::uint64_t count);

// Reads `count` pairs as `read_pairs` does, each value kept in 32 bits:
// half the bytes, for vertex numbers below `bound` (at most 2^32).
// `in_range` tells whether every value read lies in 0 .. bound - 1, which
// the narrowed list no longer can.
bool read_narrow_pairs(std::FILE* in, std::vector<std::pair<std::uint32_t, std::uint32_t>>& list, std::uint64_t count,
                       std::uint64_t bound, bool& in_range);

void write_f64(std::FILE* out, const double* values, std::uint64_t count);

// Standard streams on Linux already pass bytes untranslated.
void set_binary(std::FILE* stream);

}  // namespace quad
