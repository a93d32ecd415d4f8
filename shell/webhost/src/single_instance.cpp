// One running instance per user session, on the D-Bus session bus. The first
// launch serves the object and owns the name; a later launch finds the name
// taken, calls the owner with its arguments and working directory, and exits.
#include <cstdio>
#include <unistd.h>

#include <gio/gio.h>

#include "base/gobject_ptr.hpp"
#include "guarded.hpp"
#include "webhost/webhost.hpp"

namespace webhost {
namespace {

constexpr const char* interface_name = "org.SingleInstance.DBus";
constexpr const char* method_name = "ExecuteCallback";
constexpr const char* introspection_xml =
    "<node><interface name='org.SingleInstance.DBus'><method name='ExecuteCallback'>"
    "<arg type='as' name='args' direction='in'/><arg type='s' name='cwd' direction='in'/>"
    "</method></interface></node>";
// The owner answers from its event loop, which a busy machine can hold up for
// many seconds; a loop that does not answer within this time counts as gone,
// and this launch then goes on as a first instance.
constexpr gint call_timeout_ms = 30000;

// D-Bus's RequestName: flag and answers.
constexpr guint32 do_not_queue = 4;
constexpr guint32 primary_owner = 1, already_owner = 4;

struct GVariantUnref {
    void operator()(GVariant* v) const {
        if (v) g_variant_unref(v);
    }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct NodeInfoUnref {
    void operator()(GDBusNodeInfo* n) const {
        if (n) g_dbus_node_info_unref(n);
    }
};

std::string object_path_for(std::string_view bus_name) {
    std::string path = "/";
    for (char c : bus_name) path += c == '.' ? '/' : c;
    return path;
}

GVariantPtr bus_call(GDBusConnection* bus, const char* method, GVariant* args, const char* reply_type) {
    GError* raw = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, args, G_VARIANT_TYPE(reply_type),
                                                  G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, &raw));
    base::GErrorPtr error(raw);
    return reply;
}

// The user behind a bus name, as the bus daemon saw it authenticate.
bool owned_by_this_user(GDBusConnection* bus, const char* name) {
    auto reply = bus_call(bus, "GetConnectionUnixUser", g_variant_new("(s)", name), "(u)");
    if (!reply) return false;
    guint32 uid = 0;
    g_variant_get(reply.get(), "(u)", &uid);
    return uid == ::getuid();
}

// Only text crosses the bus: an argument that is not UTF-8 stays behind, and a
// working directory that is not is sent with its bad bytes replaced (relative
// paths then name nothing and are dropped by the receiver).
GVariant* hand_over_args(const std::vector<std::string>& args, const std::string& cwd) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const auto& a : args)
        if (g_utf8_validate_len(a.data(), a.size(), nullptr)) g_variant_builder_add(&list, "s", a.c_str());
    base::GCharPtr folder(g_utf8_make_valid(cwd.c_str(), static_cast<gssize>(cwd.size())));
    return g_variant_new("(ass)", &list, folder.get());
}

class SingleInstance final : public Plugin {
public:
    SingleInstance(std::vector<std::string> args, std::string cwd, SecondInstance on_second)
        : args_(std::move(args)), cwd_(std::move(cwd)), on_second_(std::move(on_second)) {}
    ~SingleInstance() override {
        if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
    }

    std::string name() const override { return "single-instance"; }
    Result<void> init(const PluginContext& context) override;
    void handle(std::string_view, Invocation& call, const PluginContext&) override {
        call.respond.error("Command " + call.name + " not found");
    }

private:
    static void on_method_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                               const gchar* method, GVariant* params, GDBusMethodInvocation* invocation, gpointer self);
    void hand_over_and_exit(const std::string& name);
    void unregister();

    std::vector<std::string> args_;
    std::string cwd_;
    SecondInstance on_second_;
    std::optional<AppHandle> app_;
    base::GObjectPtr<GDBusConnection> bus_;
    std::unique_ptr<GDBusNodeInfo, NodeInfoUnref> node_;
    guint registration_ = 0;
};

Result<void> SingleInstance::init(const PluginContext& context) {
    const AppHandle& app = context.app();
    app_.emplace(app);
    GError* raw = nullptr;
    bus_ = base::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    base::GErrorPtr no_bus(raw);
    if (!bus_) return {};  // every launch runs as a first instance
    // The shared connection would otherwise end the program when the bus goes.
    g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);

    const std::string name = app.config().identifier + ".SingleInstance";
    node_.reset(g_dbus_node_info_new_for_xml(introspection_xml, nullptr));
    static const GDBusInterfaceVTable vtable = {on_method_call, nullptr, nullptr, {}};
    // Served before the name is taken, so that no hand-over finds it missing.
    // Calls are dispatched on this thread's context, GLib's default one,
    // which the engine's event loop runs.
    registration_ = g_dbus_connection_register_object(bus_.get(), object_path_for(name).c_str(), node_->interfaces[0],
                                                      &vtable, this, nullptr, nullptr);
    if (!registration_) return {};

    auto reply = bus_call(bus_.get(), "RequestName", g_variant_new("(su)", name.c_str(), do_not_queue), "(u)");
    guint32 answer = 0;
    if (reply) g_variant_get(reply.get(), "(u)", &answer);
    if (answer == primary_owner || answer == already_owner) return {};
    unregister();
    if (reply) hand_over_and_exit(name);
    // The name could not be had, or the owner did not take the hand-over:
    // this launch goes on as a first instance of its own.
    return {};
}

void SingleInstance::unregister() {
    if (registration_) g_dbus_connection_unregister_object(bus_.get(), registration_);
    registration_ = 0;
}

void SingleInstance::hand_over_and_exit(const std::string& name) {
    // The session bus is the user's own; an owner of another user is still
    // never handed this user's arguments.
    if (!owned_by_this_user(bus_.get(), name.c_str())) return;
    GError* raw = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(
        bus_.get(), name.c_str(), object_path_for(name).c_str(), interface_name, method_name,
        hand_over_args(args_, cwd_), G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, &raw));
    base::GErrorPtr failed(raw);
    if (!reply) return;
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
}

void SingleInstance::on_method_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                                    const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                                    gpointer self) {
    guarded("second launch", [&] {
        auto* me = static_cast<SingleInstance*>(self);
        if (g_strcmp0(method, method_name) != 0) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                       "no such method");
            return;
        }
        if (!sender || !owned_by_this_user(bus, sender)) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                       "only the same user may hand over a launch");
            return;
        }
        std::vector<std::string> args;
        GVariantIter* iter = nullptr;
        const gchar* cwd = nullptr;
        g_variant_get(params, "(as&s)", &iter, &cwd);
        std::string folder = cwd ? cwd : "";
        const gchar* arg = nullptr;
        while (g_variant_iter_next(iter, "&s", &arg)) args.emplace_back(arg);
        g_variant_iter_free(iter);
        // The caller exits on the answer; the documents are handled after it.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        me->on_second_(*me->app_, std::move(args), std::move(folder));
    });
}

}  // namespace

std::unique_ptr<Plugin> single_instance_plugin(std::vector<std::string> args, std::string cwd,
                                               SecondInstance on_second) {
    return std::make_unique<SingleInstance>(std::move(args), std::move(cwd), std::move(on_second));
}

}  // namespace webhost
