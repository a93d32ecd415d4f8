#include "base/files.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/random.h>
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
constexpr const char* not_regular = "not a regular file";

Error system_error(int err) { return Error{std::strerror(err)}; }

// What a file of this kind reads as, when it is not a regular file.
std::optional<Error> refusal_for(mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return system_error(EISDIR);
    return Error{not_regular};
}

// Follows a chain of symbolic links at `path` to the file they finally name
// (which need not exist). Gives up after as many hops as the system does.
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

// 16 hexadecimal digits from the system's random source.
std::string random_suffix() {
    unsigned char raw[8] = {};
    std::size_t got = 0;
    while (got < sizeof raw) {
        ssize_t n = ::getrandom(raw + got, sizeof raw - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            break;  // the pid and the attempt count still tell saves apart
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : raw) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// Opens a temporary beside `name` for writing, made afresh (never one that
// was already there), with `mode` before the umask.
Result<UniqueFd> create_temporary(int dir, const std::string& name, Temporary kind, mode_t mode, std::string& temp) {
    const std::string pid = std::to_string(::getpid());
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    if (kind == Temporary::ProcessName) {
        temp = "." + name + "." + pid + ".part";
        // One left by an earlier save of this process id, which ended before
        // it could remove it.
        ::unlinkat(dir, temp.c_str(), 0);
        UniqueFd file{::openat(dir, temp.c_str(), flags, mode)};
        if (!file) return system_error(errno);
        return file;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = "." + name + "." + pid + "." + random_suffix() + ".part";
        // A name near the system's limit would not take the suffixes.
        if (temp.size() > NAME_MAX) temp = "." + pid + "." + random_suffix() + ".part";
        UniqueFd file{::openat(dir, temp.c_str(), flags, mode)};
        if (file) return file;
        if (errno != EEXIST) return system_error(errno);
    }
    return system_error(EEXIST);
}

}  // namespace

Result<UniqueFd> open_for_reading(const std::string& path) {
    if (path.find('\0') != std::string::npos) return Error{nul_in_path};
    // Judged before it is opened: opening some devices already acts on them.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return system_error(errno);
    if (auto refused = refusal_for(info.st_mode)) return *refused;
    UniqueFd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (!file) return system_error(errno);
    return file;
}

std::string over_read_limit() {
    return "the file is larger than the read limit of " + std::to_string(max_read_bytes >> 20) + " MiB";
}

Result<std::size_t> readable_size(int file) {
    struct stat info {};
    if (::fstat(file, &info) != 0) return system_error(errno);
    if (!S_ISREG(info.st_mode)) return Error{not_regular};
    if (static_cast<std::size_t>(info.st_size) > max_read_bytes) return Error{over_read_limit()};
    return static_cast<std::size_t>(info.st_size);
}

Result<std::string> read_regular(int file) {
    auto size = readable_size(file);
    if (!size) return Error{size.error()};
    const Error too_large{over_read_limit()};
    std::string bytes;
    bytes.reserve(size.value());
    char chunk[1 << 16];
    for (;;) {
        ssize_t n = ::read(file, chunk, sizeof chunk);
        if (n == 0) return bytes;
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_error(errno);
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > max_read_bytes) return too_large;  // it grew meanwhile
    }
}

Result<std::string> read_file(const std::string& path) {
    auto file = open_for_reading(path);
    if (!file) return Error{file.error()};
    return read_regular(file.value().get());
}

Result<void> write_atomic_at(int dir, const std::string& name, std::string_view bytes, Temporary temporary) {
    // A file being replaced keeps who may read it: the temporary is made
    // private and given the target's bits before a byte is written.
    struct stat existing {};
    const bool replaces =
        ::fstatat(dir, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode);
    std::string temp;
    auto file = create_temporary(dir, name, temporary, replaces ? 0600 : 0666, temp);
    if (!file) return Error{file.error()};
    int fd = file.value().get();
    auto fail = [&](int err) {
        ::unlinkat(dir, temp.c_str(), 0);
        return system_error(err);
    };
    if (replaces) {
        // The owner only where the system permits it (the file's owner may
        // be another user whose folder this user may write in); the bits after
        // it, as a change of owner clears the set-id bits. A file system
        // without owners or bits (a FAT stick) refuses both; the save goes on,
        // its file no more open than private.
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
        (void)::fchmod(fd, existing.st_mode & 07777);
    }
    if (!write_all(fd, bytes) || ::fsync(fd) != 0) return fail(errno);
    if (::close(file.value().release()) != 0) return fail(errno);
    if (::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) return fail(errno);
    ::fsync(dir);
    return {};
}

Result<void> write_atomic(const std::string& path_text, std::string_view bytes, const LinkCheck& check) {
    namespace fs = std::filesystem;
    if (path_text.find('\0') != std::string::npos) return Error{nul_in_path};
    fs::path path(path_text);
    if (!path.has_filename() || path.filename() == "." || path.filename() == "..") return Error{"no file name"};
    // The folders of the path itself, never those of a link's target.
    if (fs::path folder = path.parent_path(); !folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return Error{ec.message()};
    }
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        struct stat target {};
        if (::stat(path.c_str(), &target) != 0) {
            if (errno != ENOENT) return system_error(errno);
            return Error{"links to " + link_target(path).string() + ", which does not exist"};
        }
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved)) return system_error(errno);
        if (!S_ISREG(target.st_mode))
            return Error{"links to " + std::string(resolved) + ", which is not a regular file"};
        if (check)
            if (auto accepted = check(resolved); !accepted) return accepted;
        path = resolved;
    }
    fs::path folder = path.parent_path();
    UniqueFd dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (!dir) return system_error(errno);
    return write_atomic_at(dir.get(), path.filename().string(), bytes);
}

}  // namespace base
