/*
 * Talks to the Secret Service through libsecret's synchronous calls. A KeychainEntry holds a
 * shared connection, and set, get and remove each reach the single item through the service and
 * account attributes. Each call turns the GError it receives into the failure text. The two free
 * functions open a new connection on every use: one stores or deletes the key, and the other reads
 * it and folds every failure into absence.
 */
#include "keychain.hpp"

#include <libsecret/secret.h>

#include "base/gobject_ptr.hpp"

namespace talvo {

namespace {

// Found by the two attributes alone, whatever schema name the client that
// created the item recorded.
const SecretSchema* schema() {
    // A static local is built once on first use, and C++ makes that initialisation thread-safe;
    // the returned pointer stays valid for the life of the program.
    static const SecretSchema s = [] {
        SecretSchema made{};
        made.name = "org.freedesktop.Secret.Generic";
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &s;
}

constexpr const char* item_label = "Talvo: Anthropic API key";

struct SecretValueUnref {
    void operator()(SecretValue* v) const {
        if (v) secret_value_unref(v);
    }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// A new table is built on every call; as a temporary it lives until the end of the full expression
// that passes attributes().get() to libsecret.
base::GHashTablePtr attributes() {
    return base::GHashTablePtr(
        secret_attributes_build(schema(), "service", keychain_service, "account", keychain_account, nullptr));
}

std::string message(const base::GErrorPtr& error) {
    return error && error->message ? error->message : "unknown keychain error";
}

}  // namespace

struct KeychainEntry::Service {
    base::GObjectPtr<SecretService> service;
};

base::Result<KeychainEntry> keychain_entry() {
    GError* raw = nullptr;
    // SECRET_SERVICE_NONE requests a connection without loading collections or opening a session
    // in advance; a null result comes with its error in raw.
    auto service = base::adopt(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw));
    base::GErrorPtr error(raw);
    if (!service) return base::Error{message(error)};
    return KeychainEntry(std::make_shared<KeychainEntry::Service>(std::move(service)));
}

base::Result<void> KeychainEntry::set(const std::string& secret) const {
    // The size is passed explicitly, so an empty text or one containing NUL bytes is stored byte
    // for byte.
    SecretValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    GError* raw = nullptr;
    gboolean stored = secret_service_store_sync(service_->service.get(), schema(), attributes().get(),
                                                SECRET_COLLECTION_DEFAULT, item_label, value.get(), nullptr, &raw);
    base::GErrorPtr error(raw);
    if (!stored) return base::Error{message(error)};
    return {};
}

base::Result<void> KeychainEntry::remove() const {
    GError* raw = nullptr;
    // False without an error means that no item matched.
    secret_service_clear_sync(service_->service.get(), schema(), attributes().get(), nullptr, &raw);
    base::GErrorPtr error(raw);
    if (error) return base::Error{message(error)};
    return {};
}

base::Result<std::optional<std::string>> KeychainEntry::get() const {
    GError* raw = nullptr;
    SecretValuePtr value(
        secret_service_lookup_sync(service_->service.get(), schema(), attributes().get(), nullptr, &raw));
    base::GErrorPtr error(raw);
    if (error) return base::Error{message(error)};
    // A null value without an error means that no item matched, which gives an empty optional, not
    // a failure.
    if (!value) return std::optional<std::string>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // The string is built from a pointer and a length, so the whole secret is copied, NUL bytes
    // included, before value releases its storage at return.
    return std::optional<std::string>(std::in_place, bytes, length);
}

base::Result<bool> assistant_key_store(const std::optional<std::string>& key) {
    auto entry = keychain_entry();
    if (!entry) return base::Error{entry.error()};
    // A present key, even an empty one, is stored; only an absent key deletes the item.
    auto done = key ? entry.value().set(*key) : entry.value().remove();
    if (!done) return base::Error{done.error()};
    return key.has_value();
}

std::optional<std::string> keychain_key() {
    auto entry = keychain_entry();
    if (!entry) return std::nullopt;
    auto secret = entry.value().get();
    // A keychain failure and a missing item both end here as absence, so the launch cannot tell
    // them apart.
    if (!secret) return std::nullopt;
    return std::move(secret.value());
}

}  // namespace talvo
