/*
 * Reads the argument list from /proc/self/cmdline and splits it at NUL bytes, and reads the
 * working folder with getcwd, enlarging the buffer until the path fits; each gives empty on
 * failure.
 */
#include "base/process.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "base/files.hpp"

namespace base {

std::vector<std::string> process_arguments() {
    std::string raw;
    UniqueFd file{::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC)};
    if (!file) return {};
    char chunk[4096];
    for (;;) {
        ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        raw.append(chunk, static_cast<std::size_t>(n));
    }
    // Each argument ends with a NUL byte.
    std::vector<std::string> args;
    std::size_t start = 0;
    // Only pieces ended by a NUL are kept: "prog\0-v\0" gives {"prog", "-v"}.
    for (std::size_t end; (end = raw.find('\0', start)) != std::string::npos; start = end + 1)
        args.push_back(raw.substr(start, end - start));
    return args;
}

std::string current_folder() {
    std::string buffer(4096, '\0');
    for (;;) {
        // c_str() cuts the result at getcwd's terminator, not at the buffer's full size.
        if (::getcwd(buffer.data(), buffer.size())) return buffer.c_str();
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace base
