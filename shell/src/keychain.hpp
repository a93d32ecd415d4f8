// The assistant's API key as one item of the desktop keychain (the Secret
// Service on the session bus). The key is never printed, logged or written to
// a file by the shell; it leaves this module only towards the keychain and,
// at a backend launch, the backend's environment.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace talvo {

inline constexpr const char* keychain_service = "kelda";
inline constexpr const char* keychain_account = "anthropic-api-key";

// The item found by service "kelda" and account "anthropic-api-key", reached
// through a connection to the Secret Service.
class KeychainEntry {
public:
    struct Service;
    explicit KeychainEntry(std::shared_ptr<Service> service) : service_(std::move(service)) {}

    // Stores `secret` unchanged (an empty text too), replacing the item's.
    base::Result<void> set(const std::string& secret) const;
    // Deletes the item; deleting what is not there is not a failure.
    base::Result<void> remove() const;
    // The item's secret; absent when there is no item.
    base::Result<std::optional<std::string>> get() const;

private:
    std::shared_ptr<Service> service_;
};

// The entry, or the keychain client's error text (no session bus, for one).
base::Result<KeychainEntry> keychain_entry();

// The body of `assistant_key_store`, for the blocking pool: a key is stored
// (true), null deletes it (false); failures are the client's texts.
base::Result<bool> assistant_key_store(const std::optional<std::string>& key);

// The key looked up for one backend launch; absent on any failure.
std::optional<std::string> keychain_key();

}  // namespace talvo
