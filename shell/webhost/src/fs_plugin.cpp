// Whole-file reads and writes for the page, inside the permission table's
// path scopes. Paths are checked in canonical form, and the file opened is the
// canonical one, never through a final symbolic link.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/files.hpp"
#include "base/text.hpp"
#include "internal.hpp"

namespace webhost {
namespace {

constexpr std::string_view read_command = "plugin:fs|read_file";
constexpr std::string_view write_command = "plugin:fs|write_file";

std::string system_error(const std::string& path, int err) { return path + ": " + std::strerror(err); }

// The canonical path when it lies in the command's scope, or the refusal.
Result<std::string> scoped(const AppHandle& app, std::string_view command, const std::string& path) {
    auto canonical = canonical_target(path);
    if (!canonical.ok()) return Result<std::string>::failure(path + ": " + canonical.error());
    if (!within_scope(app.config().permissions.scope(app.config().window.label, command), canonical.value()))
        return Result<std::string>::failure("forbidden path: " + path);
    return canonical;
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
        if (!target.ok()) return respond.error(target.error());
        base::UniqueFd f{::open(target.value().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
        if (!f) return respond.error(system_error(requested, errno));
        std::string bytes;
        char chunk[65536];
        for (;;) {
            ssize_t n = ::read(f.get(), chunk, sizeof chunk);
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
    std::string requested = base::percent_decode(header->second);
    if (!base::valid_utf8(requested)) return call.respond.error("path is not UTF-8");
    auto respond = call.respond;
    auto app = call.app;
    auto bytes = std::make_shared<std::string>(raw->bytes);
    app.spawn_blocking([app, respond, requested, bytes] {
        auto target = scoped(app, write_command, requested);
        if (!target.ok()) return respond.error(target.error());
        base::UniqueFd f{::open(target.value().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666)};
        if (!f) return respond.error(system_error(requested, errno));
        if (!base::write_all(f.get(), *bytes) || ::close(f.release()) != 0)
            return respond.error(system_error(requested, errno));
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
