#pragma once

// A credential store that lives in memory: the stand-in for tests, and a way to model a
// desktop without any credential store (set `available` to false).

#include <functional>
#include <optional>
#include <string>

#include "core/settings/credential_store.h"

namespace orvanta {

class MemoryCredentialStore final : public CredentialStore {
  public:
    MemoryCredentialStore() = default;
    explicit MemoryCredentialStore(std::optional<std::string> initial_key)
        : key(std::move(initial_key)) {}

    std::optional<std::string> read_key() override;
    void replace_key(const std::string& new_key) override;
    void remove_key() override;

    // The entry as the store holds it; nothing when no key was ever stored.
    std::optional<std::string> key;
    // False makes every operation fail the way an unreachable store does.
    bool available = true;
    // Successful replace_key calls so far.
    int writes = 0;
    // Called at the start of every read, for observers that need to know when it happens.
    std::function<void()> on_read;
};

}  // namespace orvanta
