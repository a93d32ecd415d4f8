// Whole-file reads and writes for the page, inside the permission table's
// path scopes. On exit, writes already running are given a short while to
// finish, so a file the page was saving is complete, not left behind.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/text.hpp"
#include "webhost/scoped_files.hpp"
#include "webhost/webhost.hpp"

namespace webhost {
namespace {

constexpr std::string_view read_command = "plugin:fs|read_file";
constexpr std::string_view write_command = "plugin:fs|write_file";
constexpr auto exit_grace = std::chrono::seconds(5);

// Writes under way, counted from the call to its answer.
struct Writes {
    // Held both by the workers that finish writes and by `on_exit`, which waits on `idle`.
    std::mutex mutex;  // guards `running`
    std::condition_variable idle;
    int running = 0;
};

// Reads on a worker thread: `respond.file` gets an opener that resolves the requested path inside
// the read scope, so the file is opened there and not on the calling thread.
void read_file(Invocation& call, const PluginContext& context) {
    const Json* args = std::get_if<Json>(&call.args);
    // The arguments must be a JSON object with a string `path`; anything else, a raw body
    // included, is refused.
    const Json* path = args && args->is_object() && args->contains("path") ? &(*args)["path"] : nullptr;
    if (!path || !path->is_string()) return call.respond.error("read_file expects a path");
    call.app.spawn_blocking(
        [scope = context.scope(read_command), respond = call.respond, requested = path->get<std::string>()] {
            respond.file([scope, requested] { return open_scoped(scope, requested); }, requested);
        });
}

// The file arrives as the raw body; its target path travels percent-encoded in the `path` header.
void write_file(Invocation& call, const PluginContext& context, const std::shared_ptr<Writes>& writes) {
    RawBody* raw = std::get_if<RawBody>(&call.args);
    if (!raw) return call.respond.error("write_file expects the file as a raw body");
    auto header = raw->headers.find("path");
    if (header == raw->headers.end()) return call.respond.error("write_file: no path header");
    // The path is checked after decoding, since "%00" would decode to a NUL that the encoded text
    // does not show.
    std::string requested = base::percent_decode(header->second);
    if (requested.find('\0') != std::string::npos) return call.respond.error("path contains a NUL character");
    if (!base::valid_utf8(requested)) return call.respond.error("path is not UTF-8");
    {
        // Counted before the task is posted, so `on_exit` also waits for a write still queued and
        // not yet started on a worker.
        std::scoped_lock lock(writes->mutex);
        ++writes->running;
    }
    // Held through a shared pointer so that any copy of the task shares the one buffer instead of
    // carrying the whole file.
    auto bytes = std::make_shared<std::string>(std::move(raw->bytes));
    call.app.spawn_blocking([scope = context.scope(write_command), respond = call.respond, requested, bytes, writes] {
        auto written = write_scoped(scope, requested, *bytes);
        if (written.ok())
            respond.json(nullptr);
        else
            respond.error(written.error());
        // The count drops only after the answer is sent; the last write to end wakes `on_exit`.
        std::scoped_lock lock(writes->mutex);
        if (--writes->running == 0) writes->idle.notify_all();
    });
}

class FsPlugin final : public Plugin {
public:
    std::string name() const override { return "fs"; }
    void handle(std::string_view command, Invocation& call, const PluginContext& context) override {
        if (command == "read_file") return read_file(call, context);
        if (command == "write_file") return write_file(call, context, writes_);
        call.respond.error("Command " + call.name + " not found");
    }
    // Returns at once when no write is running, otherwise when the last one ends or after
    // `exit_grace` (five seconds), whichever comes first.
    void on_exit() override {
        std::unique_lock lock(writes_->mutex);
        writes_->idle.wait_for(lock, exit_grace, [&] { return writes_->running == 0; });
    }

private:
    std::shared_ptr<Writes> writes_ = std::make_shared<Writes>();
};

}  // namespace

std::unique_ptr<Plugin> fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace webhost
