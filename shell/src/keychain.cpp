#include "keychain.hpp"

#include <libsecret/secret.h>

namespace talvo {

namespace {

// Found by the two attributes alone, whatever schema name the client that
// created the item recorded.
const SecretSchema* schema() {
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

struct HashTableUnref {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

Attributes attributes() {
    return Attributes(
        secret_attributes_build(schema(), "service", keychain_service, "account", keychain_account, nullptr));
}

std::string take_message(GError* error) {
    std::string text = error && error->message ? error->message : "unknown keychain error";
    if (error) g_error_free(error);
    return text;
}

}  // namespace

struct KeychainEntry::Service {
    explicit Service(SecretService* s) : service(s) {}
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    ~Service() { g_object_unref(service); }
    SecretService* const service;
};

base::Result<KeychainEntry> keychain_entry() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) return base::Error{take_message(error)};
    return KeychainEntry(std::make_shared<KeychainEntry::Service>(service));
}

base::Result<void> KeychainEntry::set(const std::string& secret) const {
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    GError* error = nullptr;
    gboolean stored = secret_service_store_sync(service_->service, schema(), attributes().get(),
                                                SECRET_COLLECTION_DEFAULT, item_label, value, nullptr, &error);
    secret_value_unref(value);
    if (!stored) return base::Error{take_message(error)};
    return {};
}

base::Result<void> KeychainEntry::remove() const {
    GError* error = nullptr;
    // False without an error means that no item matched.
    secret_service_clear_sync(service_->service, schema(), attributes().get(), nullptr, &error);
    if (error) return base::Error{take_message(error)};
    return {};
}

base::Result<std::optional<std::string>> KeychainEntry::get() const {
    GError* error = nullptr;
    SecretValue* value = secret_service_lookup_sync(service_->service, schema(), attributes().get(), nullptr, &error);
    if (error) return base::Error{take_message(error)};
    if (!value) return std::optional<std::string>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::optional<std::string> secret(std::in_place, bytes, length);
    secret_value_unref(value);
    return secret;
}

base::Result<bool> assistant_key_store(const std::optional<std::string>& key) {
    auto entry = keychain_entry();
    if (!entry) return base::Error{entry.error()};
    auto done = key ? entry.value().set(*key) : entry.value().remove();
    if (!done) return base::Error{done.error()};
    return key.has_value();
}

std::optional<std::string> keychain_key() {
    auto entry = keychain_entry();
    if (!entry) return std::nullopt;
    auto secret = entry.value().get();
    if (!secret) return std::nullopt;
    return std::move(secret.value());
}

}  // namespace talvo
