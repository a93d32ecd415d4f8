/*
 * Reads a kelda-quad request from a stdio stream and writes raw answers. read_header comes first:
 * it consumes the stream up to and including the line feed, checks the three protocol words and
 * stores the key=value items that Header::num and Header::list then read. The payload pair readers
 * continue from that point, taking the values in blocks through read_items. bytes_ahead lets them
 * reserve the list's final size only when a regular file is known to hold every pair.
 */
#include "io.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quad {
namespace {

// Once the line grows past this many bytes it is refused, so a stream that never sends a line feed
// cannot grow the line without limit.
constexpr std::size_t max_header_bytes = 65536;

constexpr const char* not_a_request = "not an kelda-quad request (expected \"kelda-quad 1 <command> ...\")";

// White space of the classic locale; the line feed never reaches the split.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// Runs of blanks separate words, and leading or trailing runs give no empty word: "  a  b " gives
// "a" and "b".
std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        std::size_t begin = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        if (i > begin) words.emplace_back(line, begin, i - begin);
    }
    return words;
}

// strtod in the classic locale (the program never changes the locale); a value
// without a leading number, the empty one included, gives 0.
double to_number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

double Header::num(const std::string& key, double fallback) const {
    auto it = items.find(key);
    if (it == items.end()) return fallback;
    return to_number(it->second);
}

std::vector<double> Header::list(const std::string& key) const {
    std::vector<double> values;
    auto it = items.find(key);
    // A trailing comma adds no value, so "1,2," gives 1 and 2, while an empty part inside reads as
    // 0: ",2" gives 0 and 2, and "1,,2" gives 1, 0 and 2.
    if (it == items.end() || it->second.empty()) return values;
    const std::string& text = it->second;
    std::size_t begin = 0;
    while (true) {
        std::size_t comma = text.find(',', begin);
        if (comma == std::string::npos) {
            if (begin < text.size()) values.push_back(to_number(text.substr(begin)));
            break;
        }
        values.push_back(to_number(text.substr(begin, comma - begin)));
        begin = comma + 1;
    }
    return values;
}

bool read_header(std::FILE* in, Header& header, std::string& error) {
    std::string line;
    while (true) {
        int c = std::fgetc(in);
        // End of file also ends the line, so a header with no line feed is still parsed.
        if (c == EOF || c == '\n') break;
        line.push_back(static_cast<char>(c));
        if (line.size() > max_header_bytes) {
            error = "header line too long";
            return false;
        }
    }
    std::vector<std::string> words = split_words(line);
    // A missing word reads as empty, so a short line fails the check below instead of reading past
    // the list.
    auto word = [&](std::size_t i) { return i < words.size() ? words[i] : std::string(); };
    header.command = word(2);
    if (word(0) != "kelda-quad" || word(1) != "1" || header.command.empty()) {
        error = not_a_request;
        return false;
    }
    for (std::size_t i = 3; i < words.size(); ++i) {
        const std::string& item = words[i];
        std::size_t eq = item.find('=');
        // An item such as "=x" passes with an empty key; a later item with the same key replaces
        // the earlier value.
        if (eq == std::string::npos) {
            error = "bad header item " + item;
            return false;
        }
        header.items[item.substr(0, eq)] = item.substr(eq + 1);
    }
    return true;
}

std::uint64_t bytes_ahead(std::FILE* in) {
    struct stat info {};
    if (fstat(fileno(in), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    const off_t at = ftello(in);
    // A failed ftello, or a position past the recorded size, gives 0, so the callers reserve
    // nothing.
    if (at < 0 || at > info.st_size) return 0;
    return static_cast<std::uint64_t>(info.st_size - at);
}

bool read_pairs(std::FILE* in, std::vector<std::pair<std::int64_t, std::int64_t>>& list, std::uint64_t count) {
    list.clear();
    // Each pair takes 16 bytes; with fewer bytes ahead the list grows only as blocks actually
    // arrive.
    if (count <= bytes_ahead(in) / 16) list.reserve(static_cast<std::size_t>(count));
    // A block at a time: the pairs are assembled straight into the list, with
    // no second copy of the whole array.
    std::vector<std::int64_t> block;
    while (list.size() < count) {
        // At most 32768 pairs a block: a count of 100000 reads 32768, 32768, 32768 and then 1696.
        const std::uint64_t want = std::min<std::uint64_t>(count - list.size(), 1 << 15);
        const bool whole = read_items(in, block, 2 * want);
        // On a short read the whole pairs that did arrive are still appended before false is
        // returned; a lone trailing value is dropped.
        for (std::size_t i = 0; i + 1 < block.size(); i += 2) list.emplace_back(block[i], block[i + 1]);
        if (!whole) return false;
    }
    return true;
}

bool read_narrow_pairs(std::FILE* in, std::vector<std::pair<std::uint32_t, std::uint32_t>>& list, std::uint64_t count,
                       std::uint64_t bound, bool& in_range) {
    list.clear();
    in_range = true;
    if (count <= bytes_ahead(in) / 16) list.reserve(static_cast<std::size_t>(count));
    std::vector<std::int64_t> block;
    while (list.size() < count) {
        const std::uint64_t want = std::min<std::uint64_t>(count - list.size(), 1 << 15);
        const bool whole = read_items(in, block, 2 * want);
        // A negative value reads as one beyond every bound.
        std::uint64_t most = 0;
        for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
            const auto a = static_cast<std::uint64_t>(block[i]);
            const auto b = static_cast<std::uint64_t>(block[i + 1]);
            most = std::max(most, std::max(a, b));
            // Only the low 32 bits are kept, so after this point in_range is the only sign that a
            // value was out of range.
            list.emplace_back(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
        }
        // A block without a whole pair is skipped: its `most` stays 0 and would otherwise clear
        // in_range for a bound of 0.
        if (block.size() >= 2 && most >= bound) in_range = false;
        if (!whole) return false;
    }
    return true;
}

void write_f64(std::FILE* out, const double* values, std::uint64_t count) {
    std::fwrite(values, 8, static_cast<std::size_t>(count), out);
}

void set_binary(std::FILE*) {}

}  // namespace quad
