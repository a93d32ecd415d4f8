// The engine's native file dialogs: GTK's file chooser, shown without a
// nested loop; the answer comes back through a callback.
#include "engine.hpp"

namespace webhost {
namespace {

// "*.[sS][tT][pP]": extensions match in any case.
std::string any_case_glob(const std::string& ext) {
    // A bare "*" is returned as it is, so the filter matches every file name, not only names with
    // a dot.
    if (ext == "*") return "*";
    std::string glob = "*.";
    for (char c : ext) {
        // Each ASCII letter becomes a class holding its lower and upper case, so the case written
        // in `ext` does not matter; "tar.gz" gives "*.[tT][aA][rR].[gG][zZ]".
        if (g_ascii_isalpha(c)) {
            glob += '[';
            glob += g_ascii_tolower(c);
            glob += g_ascii_toupper(c);
            glob += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            // Wildcard and bracket characters in an extension are wrapped in a one-character class
            // instead of being passed on bare.
            glob += '[';
            glob += c;
            glob += ']';
        } else {
            // Digits, dots and other characters are copied unchanged.
            glob += c;
        }
    }
    return glob;
}

// Each shown dialog gets one on the heap: it holds the dialog's reference and the caller's
// callback. It is the signal's user data and is deleted only from the idle source queued in
// on_response.
struct Shown {
    GObjectPtr<GtkFileChooserNative> dialog;
    std::function<void(std::optional<std::vector<std::string>>)> done;
};

// An accept becomes the list of chosen names; any other response, such as cancel or closing the
// dialog, becomes nullopt.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    guarded("dialog answer", [&] {
        if (response != GTK_RESPONSE_ACCEPT) return shown->done(std::nullopt);
        std::vector<std::string> chosen;
        // The list and each name in it are newly allocated; the deleter frees both, even if
        // emplace_back throws.
        std::unique_ptr<GSList, void (*)(GSList*)> names(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)),
                                                         [](GSList* l) { g_slist_free_full(l, g_free); });
        for (GSList* n = names.get(); n; n = n->next) chosen.emplace_back(static_cast<const char*>(n->data));
        shown->done(std::move(chosen));
    });
    // The dialog is still emitting; it is released once the loop is idle.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer p) -> gboolean {
            // Deleting Shown drops the dialog reference and `done` together; returning
            // G_SOURCE_REMOVE makes this run once.
            delete static_cast<Shown*>(p);
            return G_SOURCE_REMOVE;
        },
        shown, nullptr);
}

}  // namespace

// Returns as soon as the dialog is shown; `done` is called later, from on_response.
void show_file_dialog(const AppHandle& app, const FileDialog& o,
                      std::function<void(std::optional<std::vector<std::string>>)> done) {
    bool save = o.kind == FileDialog::Kind::Save;
    // Save is checked first, then OpenFolder; anything else opens files.
    GtkFileChooserAction action = save                                     ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : o.kind == FileDialog::Kind::OpenFolder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                           : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWindow* parent = app.window(app.config().window.label);
    // adopt takes over the new dialog's reference. An empty title is passed as null, and the null
    // button labels keep GTK's default labels.
    auto* shown = new Shown{adopt(gtk_file_chooser_native_new(o.title.empty() ? nullptr : o.title.c_str(), parent,
                                                              action, nullptr, nullptr)),
                            std::move(done)};
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(shown->dialog.get());
    gtk_file_chooser_set_select_multiple(chooser, o.multiple);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    for (const auto& [name, exts] : o.filters) {
        // The filter's floating reference is taken over by the chooser in
        // gtk_file_chooser_add_filter.
        GtkFileFilter* filter = gtk_file_filter_new();  // the chooser takes it
        gtk_file_filter_set_name(filter, name.c_str());
        for (const auto& e : exts) gtk_file_filter_add_pattern(filter, any_case_glob(e).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
    // A folder opens the dialog there. For Save, a file path is split: "/home/u/out.txt" opens
    // /home/u and proposes "out.txt", while a relative "out.txt" only proposes the name. For Open,
    // the file is preselected.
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
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(shown->dialog.get()), TRUE);
    // Connected before showing, with Shown as user data; the dialog is never disconnected, because
    // it is released together with Shown.
    g_signal_connect(shown->dialog.get(), "response", G_CALLBACK(on_response), shown);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(shown->dialog.get()));
}

}  // namespace webhost
