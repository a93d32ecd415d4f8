// Native open and save dialogs for the page. The dialog is shown without a
// nested loop; its answer comes back through the call's responder.
#include <gtk/gtk.h>

#include "internal.hpp"

namespace webhost {
namespace {

struct Options {
    std::string title;
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;
    bool multiple = false, directory = false;
    std::string default_path;
};

// Reads the page's dialog options; the failure text names the bad field.
std::variant<Options, std::string> read_options(const Args& args) {
    const Json* all = std::get_if<Json>(&args);
    if (!all || !all->is_object()) return std::string("the dialog expects JSON arguments");
    Options o;
    auto it = all->find("options");
    if (it == all->end() || it->is_null()) return o;
    const Json& j = *it;
    if (!j.is_object()) return std::string("dialog options must be an object");
    auto text = [&](const char* key, std::string& out) -> bool {
        auto f = j.find(key);
        if (f == j.end() || f->is_null()) return true;
        if (!f->is_string()) return false;
        out = f->get<std::string>();
        return true;
    };
    auto flag = [&](const char* key, bool& out) -> bool {
        auto f = j.find(key);
        if (f == j.end() || f->is_null()) return true;
        if (!f->is_boolean()) return false;
        out = f->get<bool>();
        return true;
    };
    if (!text("title", o.title)) return std::string("dialog title must be a string");
    if (!text("defaultPath", o.default_path)) return std::string("dialog defaultPath must be a string");
    if (!flag("multiple", o.multiple)) return std::string("dialog multiple must be a boolean");
    if (!flag("directory", o.directory)) return std::string("dialog directory must be a boolean");
    if (auto f = j.find("filters"); f != j.end() && !f->is_null()) {
        if (!f->is_array()) return std::string("dialog filters must be a list");
        for (const auto& filter : *f) {
            if (!filter.is_object() || !filter.contains("name") || !filter["name"].is_string() ||
                !filter.contains("extensions") || !filter["extensions"].is_array())
                return std::string("a dialog filter needs a name and a list of extensions");
            std::vector<std::string> exts;
            for (const auto& e : filter["extensions"]) {
                if (!e.is_string()) return std::string("a dialog filter extension must be a string");
                exts.push_back(e.get<std::string>());
            }
            o.filters.emplace_back(filter["name"].get<std::string>(), std::move(exts));
        }
    }
    return o;
}

// "*.[sS][tT][pP]": extensions match in any case.
std::string any_case_glob(const std::string& ext) {
    if (ext == "*") return "*";
    std::string glob = "*.";
    for (char c : ext) {
        if (g_ascii_isalpha(c)) {
            glob += '[';
            glob += g_ascii_tolower(c);
            glob += g_ascii_toupper(c);
            glob += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            glob += '[';
            glob += c;
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

struct Pending {
    GObjectPtr<GtkFileChooserNative> dialog;
    Responder respond;
    bool multiple;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    guarded("dialog answer", [&] {
        if (response != GTK_RESPONSE_ACCEPT) return pending->respond.json(nullptr);
        Json chosen = Json::array();
        std::unique_ptr<GSList, void (*)(GSList*)> names(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)),
                                                         [](GSList* l) { g_slist_free_full(l, g_free); });
        for (GSList* n = names.get(); n; n = n->next) chosen.push_back(static_cast<const char*>(n->data));
        if (pending->multiple) return pending->respond.json(chosen);
        pending->respond.json(chosen.empty() ? Json() : chosen[0]);
    });
    // The dialog is still emitting; it is released once the loop is idle.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer p) -> gboolean {
            delete static_cast<Pending*>(p);
            return G_SOURCE_REMOVE;
        },
        pending, nullptr);
}

void show(Invocation& call, bool save) {
    auto read = read_options(call.args);
    if (read.index() == 1) return call.respond.error(std::get<1>(read));
    const Options& o = std::get<0>(read);
    GtkFileChooserAction action =
        save ? GTK_FILE_CHOOSER_ACTION_SAVE
             : (o.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN);
    GtkWindow* parent = call.app.window(call.app.config().window.label);
    auto* pending = new Pending{adopt(gtk_file_chooser_native_new(o.title.empty() ? nullptr : o.title.c_str(), parent,
                                                                  action, nullptr, nullptr)),
                                call.respond, !save && o.multiple};
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->dialog.get());
    gtk_file_chooser_set_select_multiple(chooser, pending->multiple);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    for (const auto& [name, exts] : o.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();  // the chooser takes it
        gtk_file_filter_set_name(filter, name.c_str());
        for (const auto& e : exts) gtk_file_filter_add_pattern(filter, any_case_glob(e).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
    if (!o.default_path.empty()) {
        if (g_file_test(o.default_path.c_str(), G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(chooser, o.default_path.c_str());
        } else if (save) {
            GCharPtr dir(g_path_get_dirname(o.default_path.c_str())), base(g_path_get_basename(o.default_path.c_str()));
            if (g_path_is_absolute(o.default_path.c_str())) gtk_file_chooser_set_current_folder(chooser, dir.get());
            gtk_file_chooser_set_current_name(chooser, base.get());
        } else {
            gtk_file_chooser_set_filename(chooser, o.default_path.c_str());
        }
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->dialog.get()), TRUE);
    g_signal_connect(pending->dialog.get(), "response", G_CALLBACK(on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(pending->dialog.get()));
}

class DialogPlugin final : public Plugin {
public:
    std::string name() const override { return "dialog"; }
    void handle(std::string_view command, Invocation& call) override {
        if (command == "open") return show(call, false);
        if (command == "save") return show(call, true);
        call.respond.error("Command " + call.name + " not found");
    }
};

}  // namespace

std::unique_ptr<Plugin> dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace webhost
