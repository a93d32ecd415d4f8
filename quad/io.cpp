#include "io.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quad {
namespace {

constexpr std::size_t max_header_bytes = 65536;

constexpr const char* not_a_request = "not an kelda-quad request (expected \"kelda-quad 1 <command> ...\")";

// White space of the classic locale; the line feed never reaches the split.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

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

// Never allocates ahead of the bytes that actually arrive: a request that
// claims a huge count but stops short ends as a short read, not as an
// allocation of the claimed size.
template <typename T>
bool read_raw(std::FILE* in, std::vector<T>& list, std::uint64_t count) {
    static_assert(sizeof(T) == 8);
    constexpr std::uint64_t chunk = 1 << 16;
    list.clear();
    while (list.size() < count) {
        const std::size_t have = list.size();
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - have, chunk));
        if (list.capacity() < have + want) {
            const std::uint64_t grown = std::max<std::uint64_t>(have + want, 2 * static_cast<std::uint64_t>(have));
            list.reserve(static_cast<std::size_t>(std::min(count, grown)));
        }
        list.resize(have + want);
        const std::size_t got = std::fread(list.data() + have, 8, want, in);
        if (got < want) {
            list.resize(have + got);
            return false;
        }
    }
    return true;
}

}  // namespace

double Header::num(const std::string& key, double fallback) const {
    auto it = items.find(key);
    if (it == items.end()) return fallback;
    return to_number(it->second);
}

std::vector<double> Header::list(const std::string& key) const {
    std::vector<double> values;
    auto it = items.find(key);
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
        if (c == EOF || c == '\n') break;
        line.push_back(static_cast<char>(c));
        if (line.size() > max_header_bytes) {
            error = "header line too long";
            return false;
        }
    }
    std::vector<std::string> words = split_words(line);
    auto word = [&](std::size_t i) { return i < words.size() ? words[i] : std::string(); };
    header.command = word(2);
    if (word(0) != "kelda-quad" || word(1) != "1" || header.command.empty()) {
        error = not_a_request;
        return false;
    }
    for (std::size_t i = 3; i < words.size(); ++i) {
        const std::string& item = words[i];
        std::size_t eq = item.find('=');
        if (eq == std::string::npos) {
            error = "bad header item " + item;
            return false;
        }
        header.items[item.substr(0, eq)] = item.substr(eq + 1);
    }
    return true;
}

bool read_f64(std::FILE* in, std::vector<double>& list, std::uint64_t count) { return read_raw(in, list, count); }

bool read_i64(std::FILE* in, std::vector<std::int64_t>& list, std::uint64_t count) { return read_raw(in, list, count); }

void write_f64(std::FILE* out, const double* values, std::uint64_t count) {
    std::fwrite(values, 8, static_cast<std::size_t>(count), out);
}

void set_binary(std::FILE*) {}

}  // namespace quad
