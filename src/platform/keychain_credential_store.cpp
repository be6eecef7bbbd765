#include "platform/keychain_credential_store.h"

#include <qt6keychain/keychain.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <utility>

namespace orvanta {

struct KeychainCredentialStore::Outcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString error_text;
    QString secret;
};

namespace {

[[noreturn]] void fail(const QString& reason) {
    throw CredentialStoreError("Credential store unavailable: " + reason.toStdString());
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(std::chrono::milliseconds timeout, QString service,
                                                 QString account)
    : _timeout(timeout),
      _service(std::move(service)),
      _account(std::move(account)),
      _blocked(std::make_shared<bool>(false)) {}

std::shared_ptr<KeychainCredentialStore::Outcome> KeychainCredentialStore::_run(
    QKeychain::Job* job) {
    auto outcome = std::make_shared<Outcome>();
    // Copy everything out inside the handler: the job deletes itself once it has finished.
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job* done) {
        outcome->finished = true;
        outcome->error = done->error();
        outcome->error_text = done->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
            outcome->secret = read->textData();
        }
    });
    // Outlives this call and the store: clears the block whenever a late job finally ends.
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [blocked = _blocked](QKeychain::Job*) { *blocked = false; });

    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);

    *_blocked = true;
    job->start();
    if (!outcome->finished) {
        deadline.start(_timeout);
        // User input stays queued so that no handler of the window runs in the middle of
        // the caller's operation; timers and the keychain's own traffic go on.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!outcome->finished) {
        fail(QStringLiteral("no answer within %1 ms").arg(_timeout.count()));
    }
    return outcome;
}

void KeychainCredentialStore::_check_ready() const {
    auto* app = QCoreApplication::instance();
    if (app == nullptr) {
        fail(QStringLiteral("no Qt application"));
    }
    // The keychain's answers are delivered through the main thread's event loop; waiting
    // for them anywhere else would only ever end in the time-out.
    if (QThread::currentThread() != app->thread()) {
        fail(QStringLiteral("called outside the UI thread"));
    }
    if (*_blocked) {
        fail(QStringLiteral("an earlier request is still unanswered"));
    }
}

std::optional<std::string> KeychainCredentialStore::read_key() {
    _check_ready();
    auto* job = new QKeychain::ReadPasswordJob(_service);
    job->setAutoDelete(true);
    job->setKey(_account);
    // Never let the library fall back to a plain file when no keychain answers.
    job->setInsecureFallback(false);
    const auto outcome = _run(job);
    switch (outcome->error) {
        case QKeychain::NoError:
            return outcome->secret.toStdString();
        case QKeychain::EntryNotFound:
            return std::nullopt;
        default:
            fail(outcome->error_text);
    }
}

void KeychainCredentialStore::replace_key(const std::string& key) {
    _check_ready();
    auto* job = new QKeychain::WritePasswordJob(_service);
    job->setAutoDelete(true);
    job->setKey(_account);
    // Never let the library fall back to a plain file when no keychain answers.
    job->setInsecureFallback(false);
    job->setTextData(QString::fromStdString(key));
    const auto outcome = _run(job);
    if (outcome->error != QKeychain::NoError) {
        fail(outcome->error_text);
    }
}

void KeychainCredentialStore::remove_key() {
    _check_ready();
    auto* job = new QKeychain::DeletePasswordJob(_service);
    job->setAutoDelete(true);
    job->setKey(_account);
    job->setInsecureFallback(false);
    const auto outcome = _run(job);
    if (outcome->error != QKeychain::NoError && outcome->error != QKeychain::EntryNotFound) {
        fail(outcome->error_text);
    }
}

}  // namespace orvanta
