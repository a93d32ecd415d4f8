// Whole-file reads and writes for the page, inside the permission table's
// path scopes. Paths are checked in canonical form, and the file opened is the
// canonical one, never through a final symbolic link.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "internal.hpp"

namespace webhost {
namespace {

constexpr std::string_view read_command = "plugin:fs|read_file";
constexpr std::string_view write_command = "plugin:fs|write_file";

std::string system_error(const std::string& path, int err) { return path + ": " + std::strerror(err); }

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The canonical path when it lies in the command's scope, or the refusal.
std::variant<std::string, std::string> scoped(const AppHandle& app, std::string_view command, const std::string& path) {
    auto canonical = canonical_target(path);
    if (canonical.index() == 1)
        return std::variant<std::string, std::string>(std::in_place_index<1>, path + ": " + std::get<1>(canonical));
    const auto& c = std::get<0>(canonical);
    if (!within_scope(app.config().permissions.scope(app.config().window.label, command), c))
        return std::variant<std::string, std::string>(std::in_place_index<1>, "forbidden path: " + path);
    return std::variant<std::string, std::string>(std::in_place_index<0>, c);
}

void read_file(Invocation& call) {
    const Json* args = std::get_if<Json>(&call.args);
    const Json* path = args && args->is_object() && args->contains("path") ? &(*args)["path"] : nullptr;
    if (!path || !path->is_string()) return call.respond.error("read_file expects a path");
    std::string requested = path->get<std::string>();
    auto respond = call.respond;
    auto app = call.app;
    app.spawn_blocking([app, respond, requested] {
        auto target = scoped(app, read_command, requested);
        if (target.index() == 1) return respond.error(std::get<1>(target));
        Fd f{::open(std::get<0>(target).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
        if (f.fd < 0) return respond.error(system_error(requested, errno));
        std::string bytes;
        char chunk[65536];
        for (;;) {
            ssize_t n = ::read(f.fd, chunk, sizeof chunk);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                return respond.error(system_error(requested, errno));
            }
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
        respond.bytes(std::move(bytes));
    });
}

void write_file(Invocation& call) {
    const RawBody* raw = std::get_if<RawBody>(&call.args);
    if (!raw) return call.respond.error("write_file expects the file as a raw body");
    auto header = raw->headers.find("path");
    if (header == raw->headers.end()) return call.respond.error("write_file: no path header");
    std::string requested = percent_decode(header->second);
    if (!g_utf8_validate(requested.data(), static_cast<gssize>(requested.size()), nullptr))
        return call.respond.error("path is not UTF-8");
    auto respond = call.respond;
    auto app = call.app;
    auto bytes = std::make_shared<std::string>(raw->bytes);
    app.spawn_blocking([app, respond, requested, bytes] {
        auto target = scoped(app, write_command, requested);
        if (target.index() == 1) return respond.error(std::get<1>(target));
        Fd f{::open(std::get<0>(target).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666)};
        if (f.fd < 0) return respond.error(system_error(requested, errno));
        std::size_t done = 0;
        while (done < bytes->size()) {
            ssize_t n = ::write(f.fd, bytes->data() + done, bytes->size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return respond.error(system_error(requested, errno));
            }
            done += static_cast<std::size_t>(n);
        }
        if (::close(f.fd) != 0) {
            f.fd = -1;
            return respond.error(system_error(requested, errno));
        }
        f.fd = -1;
        respond.json(nullptr);
    });
}

class FsPlugin final : public Plugin {
public:
    std::string name() const override { return "fs"; }
    void handle(std::string_view command, Invocation& call) override {
        if (command == "read_file") return read_file(call);
        if (command == "write_file") return write_file(call);
        call.respond.error("Command " + call.name + " not found");
    }
};

}  // namespace

std::unique_ptr<Plugin> fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace webhost
