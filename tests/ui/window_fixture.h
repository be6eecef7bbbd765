#pragma once
// A whole main window on a temporary home folder, an in-memory credential store and scripted
// image services, with every dialog pre-answered: what the controller tests and the
// end-to-end tests start from.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include "core/catalogue/image_output.h"
#include "core/net/http_client.h"
#include "core/providers/adapters/dispatch.h"
#include "core/providers/image_output_scope.h"
#include "core/providers/reference_scope.h"
#include "core/settings/memory_credential_store.h"
#include "platform/dialogs.h"
#include "platform/folder_opener.h"
#include "ui/components/create_button.h"
#include "ui/main_window.h"
#include "ui/window_services.h"

namespace orvanta::test {

class NoFileDialogs final : public platform::FileDialogs {
  public:
    QString folder_answer;
    QString file_answer;
    QString choose_folder(QWidget*, const QString&) override { return folder_answer; }
    QString choose_open_file(QWidget*, const QString&, const QString&) override {
        return file_answer;
    }
};

// Answers every confirmation with `answer` and records the errors shown and the questions
// asked.
class AnsweringMessageDialogs final : public platform::MessageDialogs {
  public:
    bool answer = true;
    QStringList errors;
    QStringList questions;
    void show_error(QWidget*, const QString&, const QString& message) override {
        errors << message;
    }
    bool confirm(QWidget*, const QString&, const QString& question, const QString&) override {
        questions << question;
        return answer;
    }
};

// Where a window's model-list and credit questions go in tests that script no answer for them:
// a local port nothing listens on, so each is refused at once and nothing leaves the machine.
inline ConnectionSettings unanswered_service_connection(const std::string& /*service*/) {
    ConnectionSettings connection;
    connection.base_url = "https://127.0.0.1:1";
    connection.time_limit = std::chrono::seconds(5);
    return connection;
}

class RecordingOpener final : public platform::FolderOpener {
  public:
    QStringList opened;
    QStringList opened_files;
    bool is_existing_folder(const QString& path) const override {
        return !path.isEmpty() && QDir(path).exists();
    }
    void open_folder(const QString& path) override { opened << path; }
    void open_file(const QString& path) override { opened_files << path; }
};

// One call of a scripted adapter, as the worker made it.
struct AdapterCall {
    std::string prompt;
    std::filesystem::path output_path;
    std::string model;
    std::string aspect_ratio;
    std::string style;
    std::string api_key;
    // The background, format and quality the batch asked the service for.
    ImageOutputOptions output;
    // The bytes of each reference image sent with the prompt, in order.
    std::vector<std::string> references = {};
};

// The image service of the tests: `behaviour` decides per call (write the file, throw an
// error kind, block). Calls arrive on the worker thread.
class ScriptedService {
  public:
    using Behaviour = std::function<void(const AdapterCall& call, int call_index)>;

    explicit ScriptedService(Behaviour behaviour) : _behaviour(std::move(behaviour)) {}

    std::vector<AdapterCall> calls() const {
        std::lock_guard lock(_mutex);
        return _calls;
    }

    // A registry in which both service names reach this script.
    std::shared_ptr<const ProviderRegistry> registry(const std::shared_ptr<ScriptedService>& self) {
        ProviderAdapter adapter;
        adapter.IMPLEMENTED = true;
        adapter.generate_image = [self](const std::string& prompt,
                                        const std::filesystem::path& output_path,
                                        const std::string& model, const std::string& aspect_ratio,
                                        const std::string& style, const std::string& api_key) {
            std::vector<std::string> references;
            for (const ReferenceImage& reference : current_references()) {
                references.push_back(*reference.bytes);
            }
            self->_call({prompt, output_path, model, aspect_ratio, style, api_key,
                         current_image_output(), std::move(references)});
        };
        auto registry = std::make_shared<ProviderRegistry>();
        (*registry)["OpenRouter"] = adapter;
        (*registry)["OpenAI"] = adapter;
        return registry;
    }

  private:
    void _call(AdapterCall call) {
        int index = 0;
        {
            std::lock_guard lock(_mutex);
            index = static_cast<int>(_calls.size());
            _calls.push_back(call);
        }
        _behaviour(call, index);
    }

    Behaviour _behaviour;
    mutable std::mutex _mutex;
    std::vector<AdapterCall> _calls;
};

// Holds worker calls until the test opens it.
class Gate {
  public:
    void wait() {
        std::unique_lock lock(_mutex);
        ++_waiting;
        _changed.notify_all();
        _changed.wait(lock, [this] { return _open; });
    }
    void open() {
        std::lock_guard lock(_mutex);
        _open = true;
        _changed.notify_all();
    }
    int waiting() const {
        std::lock_guard lock(_mutex);
        return _waiting;
    }

  private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _open = false;
    int _waiting = 0;
};

// Writes a small file with the prompt in it, the way an adapter saves an image.
inline void write_fake_image(const AdapterCall& call) {
    std::FILE* file = std::fopen(call.output_path.c_str(), "wb");
    if (file == nullptr) {
        throw std::filesystem::filesystem_error("Cannot create image file", call.output_path,
                                                std::make_error_code(std::errc::io_error));
    }
    const std::string bytes = "PNG:" + call.prompt;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

struct WindowHarness {
    QTemporaryDir home;
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    std::shared_ptr<NoFileDialogs> dialogs = std::make_shared<NoFileDialogs>();
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<AnsweringMessageDialogs> messages = std::make_shared<AnsweringMessageDialogs>();
    std::shared_ptr<ScriptedService> service;
    std::shared_ptr<const ProviderRegistry> providers;

    std::filesystem::path home_path() const { return home.path().toStdString(); }
    std::filesystem::path settings_file() const {
        return home_path() / ".orvanta" / "settings.json";
    }

    ui::WindowServices services() {
        if (!service) {
            service = std::make_shared<ScriptedService>(
                [](const AdapterCall& call, int) { write_fake_image(call); });
        }
        providers = service->registry(service);
        ui::WindowServices result;
        result.home_dir = home_path();
        result.credentials = credentials;
        result.providers = providers;
        result.pause = [](int) {};
        result.file_dialogs = dialogs;
        result.folder_opener = opener;
        result.message_dialogs = messages;
        result.service_connection = unanswered_service_connection;
        return result;
    }
};

// Every message the status line shows, in order.
class StatusRecorder : public QObject {
  public:
    explicit StatusRecorder(ui::CreateButtonSection* section) {
        connect(section, &ui::CreateButtonSection::status_shown, this,
                [this](const QString& message) { messages << message; });
    }
    QStringList messages;
};

}  // namespace orvanta::test
