#pragma once

// The operating system's credential store (Secret Service on Linux, Credential Manager on
// Windows, Keychain on macOS) behind the core's CredentialStore interface.
//
// The keychain answers asynchronously; each operation here waits for its answer in a local
// event loop that ignores user input, for at most `timeout`. No answer in time (a keyring
// waiting for an unlock prompt, a store that hangs) is an error, never a freeze. Call from
// the thread that runs the Qt event loop (the UI thread), with a QCoreApplication alive.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "core/settings/credential_store.h"

namespace QKeychain {
class Job;
}

namespace orvanta {

class KeychainCredentialStore final : public CredentialStore {
  public:
    static constexpr std::chrono::milliseconds DEFAULT_TIMEOUT{10000};

    explicit KeychainCredentialStore(std::chrono::milliseconds timeout = DEFAULT_TIMEOUT,
                                     QString service = QString::fromUtf8(CREDENTIAL_SERVICE_NAME),
                                     QString account = QString::fromUtf8(CREDENTIAL_ACCOUNT_NAME));

    std::optional<std::string> read_key() override;
    void replace_key(const std::string& key) override;
    void remove_key() override;

  private:
    struct Outcome;
    // Throws CredentialStoreError when no request can be made from here and now.
    void _check_ready() const;
    // Starts the job and waits for its answer; throws CredentialStoreError on time-out.
    std::shared_ptr<Outcome> _run(QKeychain::Job* job);

    std::chrono::milliseconds _timeout;
    QString _service;
    QString _account;
    // True while a job that outlived its wait has not finished. The keychain runs its jobs
    // one after another, so every later job would wait behind it: fail at once instead.
    std::shared_ptr<bool> _blocked;
};

}  // namespace orvanta
