// Descriptors and whole-file writes shared by the shell, the web-view layer
// and the supervisor: one owner type, one write-all loop, one atomic write.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"

namespace base {

// Owns one file descriptor; closes it when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        if (this != &o) reset(std::exchange(o.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// Writes every byte, going on after short writes and EINTR. False with errno
// set when the descriptor refuses.
bool write_all(int fd, std::string_view bytes);

// Replaces the file `name` in the open folder `dir` with `bytes`: a temporary
// ".NAME.PID.part" beside it is written, flushed, renamed over the target, and
// the folder is flushed so the rename survives a machine crash (a failure of
// that last flush is ignored: the file is already in place). On failure the
// temporary is removed and the previous file is left as it was. The error is
// the system's text.
Result<void> write_atomic_at(int dir, const std::string& name, std::string_view bytes);

// The same by path. Missing parent folders are created (0777 before the
// umask). A path that is a symbolic link is written through to the link's
// target, so the user's link stays a link. The error is the system's text,
// "no file name" for a path that names no file, or "file name contained an
// unexpected NUL byte".
Result<void> write_atomic(const std::string& path, std::string_view bytes);

// The whole file, or the system's error text (a path holding a NUL byte is
// refused as by `write_atomic`).
Result<std::string> read_file(const std::string& path);

}  // namespace base
