// The reference images half of MainWindow: the "Reference images" dialog, the images chosen
// in it for this session, and how the "References" button beside the style describes them
// for the chosen model.

#include <thread>
#include <utility>
#include <variant>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPointer>
#include <QString>

#include "core/catalogue/ai_providers.h"
#include "platform/dialogs.h"
#include "ui/components/ai_model.h"
#include "ui/components/ai_provider.h"
#include "ui/components/settings_panel.h"
#include "ui/components/style.h"
#include "ui/main_window.h"
#include "ui/ui_thread.h"

namespace orvanta::ui {

namespace {

constexpr int THUMBNAIL_SIDE = 96;

// Reads, checks and encodes the file on a thread of its own (a 20 MB image takes a moment),
// with its small picture, and answers the dialog on the UI thread; nothing when it is gone.
void read_reference(const QPointer<ReferenceImagesDialog>& dialog, const QString& path) {
    std::thread([dialog, path] {
        auto loaded = load_reference_image(std::filesystem::path(path.toStdString()));
        if (auto* problem = std::get_if<ReferenceProblem>(&loaded)) {
            post_to(dialog, [message = QString::fromStdString(problem->message)](
                                ReferenceImagesDialog& d) { d.refuse(message); });
            return;
        }
        ReferenceEntry entry{std::get<ReferenceImage>(std::move(loaded)), {}};
        QByteArray bytes = QByteArray::fromRawData(
            entry.image.bytes->data(), static_cast<qsizetype>(entry.image.bytes->size()));
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (size.isValid()) {
            reader.setScaledSize(size.scaled(THUMBNAIL_SIDE, THUMBNAIL_SIDE, Qt::KeepAspectRatio));
        }
        entry.thumbnail = reader.read();
        post_to(dialog, [entry = std::move(entry)](ReferenceImagesDialog& d) mutable {
            d.add_checked(std::move(entry));
        });
    }).detach();
}

}  // namespace

ReferencesView MainWindow::_references_view() const {
    const std::string provider = settings_panel->ai_provider->get_selected().toStdString();
    const std::string model = settings_panel->ai_model->get_selected().toStdString();
    const auto found = find_catalogue_model(provider, model);
    return references_view(_references.size(), _anchor_first,
                           found ? found->takes_images : std::nullopt, model);
}

void MainWindow::_update_references() {
    const ReferencesView view = _references_view();
    settings_panel->style->describe_references(QString::fromStdString(view.text),
                                               QString::fromStdString(view.tooltip), view.enabled);
}

void MainWindow::_take_references(BatchRequest& request) const {
    if (!_references_view().sent) {
        return;
    }
    request.references.clear();
    for (const ReferenceEntry& entry : _references) {
        request.references.push_back(entry.image);
    }
    request.anchor_first = _anchor_first;
}

int MainWindow::_references_sent() const {
    if (!_references_view().sent) {
        return 0;
    }
    return static_cast<int>(_references.size()) + (_anchor_first ? 1 : 0);
}

void MainWindow::_on_references() {
    if (!_ready) {
        return;
    }
    std::shared_ptr<platform::FileDialogs> files = _services.file_dialogs;
    if (!files) {
        files = std::make_shared<platform::NativeFileDialogs>();
    }
    auto* dialog =
        new ReferenceImagesDialog(this, _references, _anchor_first, std::move(files), nullptr);
    const QPointer<ReferenceImagesDialog> guarded(dialog);
    dialog->set_check([guarded](const QString& path) { read_reference(guarded, path); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ReferenceImagesDialog::chosen, this,
            [this](const std::vector<ReferenceEntry>& references, bool anchor_first) {
                _on_references_chosen(references, anchor_first);
            });
    // Window-modal without an event loop of its own, like the image options.
    dialog->open();
}

void MainWindow::_on_references_chosen(const std::vector<ReferenceEntry>& references,
                                       bool anchor_first) {
    _references = references;
    _anchor_first = anchor_first;
    _update_references();
    _update_quote();
}

}  // namespace orvanta::ui
