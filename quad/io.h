// Request and answer format of kelda-quad (protocol 1): the header line, the raw
// little-endian payload arrays and the answer arrays.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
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

// Read exactly `count` raw 8-byte values. The list grows as bytes arrive, so a
// short input costs no more memory than it brought; false on a short read.
bool read_f64(std::FILE* in, std::vector<double>& list, std::uint64_t count);
bool read_i64(std::FILE* in, std::vector<std::int64_t>& list, std::uint64_t count);

void write_f64(std::FILE* out, const double* values, std::uint64_t count);

// Standard streams on Linux already pass bytes untranslated.
void set_binary(std::FILE* stream);

}  // namespace quad
