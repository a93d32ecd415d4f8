// Native open and save dialogs for the page. One dialog per window at a
// time: a call made while one is open is refused at once, so a page cannot
// stack modal dialogs over each other.
#include "webhost/webhost.hpp"

namespace webhost {
namespace {

constexpr std::string_view already_open = "a file dialog is already open";

// Reads the page's dialog options; the failure text names the bad field.
Result<FileDialog> read_options(const Args& args, bool save) {
    using Failure = Result<FileDialog>;
    const Json* all = std::get_if<Json>(&args);
    if (!all || !all->is_object()) return Failure::failure("the dialog expects JSON arguments");
    FileDialog o;
    o.kind = save ? FileDialog::Kind::Save : FileDialog::Kind::Open;
    auto it = all->find("options");
    if (it == all->end() || it->is_null()) return o;
    const Json& j = *it;
    if (!j.is_object()) return Failure::failure("dialog options must be an object");
    // A text or a flag when present and not null; the failure names the field.
    auto text = [&](const char* key, std::string& out) -> Result<void> {
        auto f = j.find(key);
        if (f != j.end() && !f->is_null()) {
            if (!f->is_string()) return Result<void>::failure(std::string("dialog ") + key + " must be a string");
            out = f->get<std::string>();
        }
        return {};
    };
    auto flag = [&](const char* key, bool& out) -> Result<void> {
        auto f = j.find(key);
        if (f != j.end() && !f->is_null()) {
            if (!f->is_boolean()) return Result<void>::failure(std::string("dialog ") + key + " must be a boolean");
            out = f->get<bool>();
        }
        return {};
    };
    bool directory = false;
    for (auto read : {text("title", o.title), text("defaultPath", o.default_path), flag("multiple", o.multiple),
                      flag("directory", directory)})
        if (!read) return Failure::failure(read.error());
    if (auto f = j.find("filters"); f != j.end() && !f->is_null()) {
        if (!f->is_array()) return Failure::failure("dialog filters must be a list");
        for (const auto& filter : *f) {
            if (!filter.is_object() || !filter.contains("name") || !filter["name"].is_string() ||
                !filter.contains("extensions") || !filter["extensions"].is_array())
                return Failure::failure("a dialog filter needs a name and a list of extensions");
            std::vector<std::string> exts;
            for (const auto& e : filter["extensions"]) {
                if (!e.is_string()) return Failure::failure("a dialog filter extension must be a string");
                exts.push_back(e.get<std::string>());
            }
            o.filters.emplace_back(filter["name"].get<std::string>(), std::move(exts));
        }
    }
    if (save) o.multiple = false;
    if (!save && directory) o.kind = FileDialog::Kind::OpenFolder;
    return o;
}

class DialogPlugin final : public Plugin {
public:
    std::string name() const override { return "dialog"; }
    void handle(std::string_view command, Invocation& call, const PluginContext& context) override {
        if (command != "open" && command != "save") return call.respond.error("Command " + call.name + " not found");
        auto options = read_options(call.args, command == "save");
        if (!options.ok()) return call.respond.error(options.error());
        // Calls arrive on the event-loop thread only, and so do the answers.
        if (*open_) return call.respond.error(std::string(already_open));
        *open_ = true;
        bool multiple = options.value().multiple;
        context.show_file_dialog(options.value(), [open = open_, respond = call.respond,
                                                   multiple](std::optional<std::vector<std::string>> chosen) {
            *open = false;
            if (!chosen) return respond.json(nullptr);
            Json paths = Json::array();
            for (auto& p : *chosen) paths.push_back(std::move(p));
            if (multiple) return respond.json(paths);
            respond.json(paths.empty() ? Json() : paths[0]);
        });
    }

private:
    std::shared_ptr<bool> open_ = std::make_shared<bool>(false);
};

}  // namespace

std::unique_ptr<Plugin> dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace webhost
