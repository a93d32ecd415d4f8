// Descriptors, whole-file reads and whole-file writes shared by the shell,
// the web-view layer and the supervisor: one owner type, one write-all loop,
// one safe read, one atomic write.
#pragma once

#include <cstddef>
#include <functional>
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

// Larger files are refused rather than read into memory whole.
inline constexpr std::size_t max_read_bytes = std::size_t{256} << 20;

// The bytes of the regular file open at `file`, of at most `max_read_bytes`.
// Anything else is refused before a byte is read: "not a regular file"
// (folders, FIFOs, devices, sockets), "the file is larger than the read limit
// of 256 MiB" (also when it grows past it while read), or the system's text.
Result<std::string> read_regular(int file);

// The size of the regular file open at `file`, when it may be read whole:
// the refusals of read_regular, made before a byte is read.
Result<std::size_t> readable_size(int file);

// The refusal of a file over `max_read_bytes`, or one that grew past it while read.
std::string over_read_limit();

// Opens the regular file at `path` for reading without waiting: what is not
// a regular file is refused before it is opened ("Is a directory", "not a
// regular file"), and a FIFO swapped in meanwhile does not hold the caller.
// The error is otherwise the system's text (a path holding a NUL byte is
// refused, as it would name another file).
Result<UniqueFd> open_for_reading(const std::string& path);

// The whole regular file at `path` through the two above: never blocks on
// what is not a file, never reads more than the limit.
Result<std::string> read_file(const std::string& path);

// How a save names its temporary file beside the target.
enum class Temporary {
    // ".NAME.PID.part": one per process and target; saves of one target in
    // one process must not overlap.
    ProcessName,
    // ".NAME.PID.RANDOM.part", made afresh for each save: saves of one
    // target may run at the same time, and each is whole.
    Unique,
};

// Replaces the file `name` in the open folder `dir` with `bytes`: a temporary
// beside it is written, flushed, renamed over the target, and the folder is
// flushed so the rename survives a machine crash (a failure of that last
// flush is ignored: the file is already in place). A target that exists
// keeps its permission bits, and its owner where the system permits; a new
// one gets 0666 before the umask. On failure the temporary is removed and
// the previous file is left as it was. The error is the system's text.
Result<void> write_atomic_at(int dir, const std::string& name, std::string_view bytes,
                             Temporary temporary = Temporary::ProcessName);

// Judges the file a symbolic link at a save's target leads to (an existing
// regular file); the failure is the refusal's text.
using LinkCheck = std::function<Result<void>(const std::string& target)>;

// The same by path. Missing parent folders of the path are created (0777
// before the umask). A path that is a symbolic link is written through to
// the file the link finally names, so the user's link stays a link, but only
// when that is an existing regular file that `check` accepts; otherwise the
// save is refused ("links to <target>, which does not exist" or "..., which
// is not a regular file") and nothing is created for it. The error is the
// system's text, "no file name" for a path that names no file, or "file name
// contained an unexpected NUL byte".
Result<void> write_atomic(const std::string& path, std::string_view bytes, const LinkCheck& check = {});

}  // namespace base
