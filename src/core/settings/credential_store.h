#pragma once

// Where the API key lives between runs: the operating system's credential store, seen
// through a small interface so that the settings store can be tested without a desktop.

#include <optional>
#include <stdexcept>
#include <string>

namespace orvanta {

// The names under which the key is filed. Changing either one orphans every key that
// users have already saved.
inline constexpr const char* CREDENTIAL_SERVICE_NAME = "Orvanta";
inline constexpr const char* CREDENTIAL_ACCOUNT_NAME = "api_key";

// The credential store could not be reached, refused the request or did not answer in
// time. The message never contains the secret.
class CredentialStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    // The stored secret, or nothing when the store holds no entry.
    // Throws CredentialStoreError when the store cannot be asked.
    virtual std::optional<std::string> read_key() = 0;

    // Stores the secret, replacing any earlier one.
    // Throws CredentialStoreError when the store cannot keep it.
    virtual void replace_key(const std::string& key) = 0;

    // Removes the entry; a store without one is left as it is.
    // Throws CredentialStoreError when the store cannot be asked or cannot remove it.
    virtual void remove_key() {
        throw CredentialStoreError("Credential store unavailable: it cannot remove the key");
    }
};

}  // namespace orvanta
