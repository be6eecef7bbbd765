/*
 * Implements the in-memory credential store: every operation throws CredentialStoreError while
 * `available` is false, and a read runs `on_read` first, even when it then throws.
 */
#include "core/settings/memory_credential_store.h"

namespace orvanta {

std::optional<std::string> MemoryCredentialStore::read_key() {
    if (on_read) {
        on_read();
    }
    if (!available) {
        throw CredentialStoreError("Credential store unavailable");
    }
    return key;
}

void MemoryCredentialStore::replace_key(const std::string& new_key) {
    if (!available) {
        throw CredentialStoreError("Credential store unavailable");
    }
    key = new_key;
    // Counts only writes that got past the availability check.
    ++writes;
}

void MemoryCredentialStore::remove_key() {
    if (!available) {
        throw CredentialStoreError("Credential store unavailable");
    }
    key.reset();
}

}  // namespace orvanta
