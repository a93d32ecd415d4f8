#include "base/files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

// The system would read such a path only up to the NUL and so name another file.
constexpr const char* nul_in_path = "file name contained an unexpected NUL byte";

Result<void> system_error(int err) { return Result<void>::failure(std::strerror(err)); }

// Follows a chain of symbolic links at `path` to the file they finally name
// (which need not exist yet). Gives up after as many hops as the system does.
std::filesystem::path link_target(std::filesystem::path path) {
    namespace fs = std::filesystem;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
        fs::path next = fs::read_symlink(path, ec);
        if (ec) return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

}  // namespace

Result<void> write_atomic_at(int dir, const std::string& name, std::string_view bytes) {
    const std::string temp = "." + name + "." + std::to_string(::getpid()) + ".part";
    UniqueFd file{::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666)};
    if (!file) return system_error(errno);
    auto fail = [&](int err) {
        ::unlinkat(dir, temp.c_str(), 0);
        return system_error(err);
    };
    if (!write_all(file.get(), bytes) || ::fsync(file.get()) != 0) return fail(errno);
    if (::close(file.release()) != 0) return fail(errno);
    if (::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) return fail(errno);
    ::fsync(dir);
    return {};
}

Result<void> write_atomic(const std::string& path_text, std::string_view bytes) {
    namespace fs = std::filesystem;
    if (path_text.find('\0') != std::string::npos) return Result<void>::failure(nul_in_path);
    fs::path path = link_target(fs::path(path_text));
    if (!path.has_filename() || path.filename() == "." || path.filename() == "..")
        return Result<void>::failure("no file name");
    fs::path folder = path.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return Result<void>::failure(ec.message());
    }
    UniqueFd dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!dir) return system_error(errno);
    return write_atomic_at(dir.get(), path.filename().string(), bytes);
}

Result<std::string> read_file(const std::string& path) {
    if (path.find('\0') != std::string::npos) return Error{nul_in_path};
    UniqueFd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (!file) return Error{std::strerror(errno)};
    std::string bytes;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n == 0) return bytes;
        if (n < 0) {
            if (errno == EINTR) continue;
            return Error{std::strerror(errno)};
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace base
