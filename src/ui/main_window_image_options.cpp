// The image options half of MainWindow: the "Image options" dialog, the saved background,
// format and quality with the number of requests a batch keeps in flight, and how the button
// beside the variations describes them for the chosen model.

#include <QString>

#include "core/settings/settings.h"
#include "ui/components/ai_model.h"
#include "ui/components/ai_provider.h"
#include "ui/components/image_options_dialog.h"
#include "ui/components/settings_panel.h"
#include "ui/components/variations.h"
#include "ui/main_window.h"

namespace orvanta::ui {

ImageOutputChoice MainWindow::_image_output_choice() const {
    return image_output_for_model(_image_output,
                                  settings_panel->ai_provider->get_selected().toStdString(),
                                  settings_panel->ai_model->get_selected().toStdString());
}

void MainWindow::_update_image_options() {
    const ImageOutputChoice choice = _image_output_choice();
    settings_panel->variations->describe_image_options(
        QString::fromStdString(image_options_button_text(choice)),
        QString::fromStdString(image_options_tooltip(choice, _image_output, _parallel_requests)));
    // The references depend on the model as the options do: every change of model or list
    // that updates the one updates the other.
    _update_references();
}

bool MainWindow::_take_image_output(BatchRequest& request) {
    const ImageOutputChoice choice =
        image_output_for_model(_image_output, request.provider, request.model);
    const ModelEndpoint endpoint =
        choice.takes_options ? ModelEndpoint::images : ModelEndpoint::chat;
    if (const auto fault = image_output_fault(choice.sent, endpoint)) {
        _set_status(*fault);
        return false;
    }
    request.output = choice.sent;
    return true;
}

void MainWindow::_on_image_options() {
    if (!_ready) {
        return;
    }
    // Window-modal without an event loop of its own: the window goes on drawing a running
    // batch's news while the dialog is open.
    auto* dialog = new ImageOptionsDialog(this, _image_output, _parallel_requests,
                                          _image_output_choice().takes_options);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ImageOptionsDialog::chosen, this,
            [this](const ImageOutputOptions& output, int requests) {
                _on_image_options_chosen(output, requests);
            });
    dialog->open();
}

void MainWindow::_on_image_options_chosen(const ImageOutputOptions& output, int requests) {
    // The choice holds for this session even when it cannot be saved, as the other choices do.
    if (output != _image_output) {
        _image_output = output;
        _with_settings("save the image options", [&] { settings->save_image_output(output); });
    }
    if (requests != _parallel_requests) {
        _parallel_requests = requests;
        _with_settings("save the parallel requests",
                       [&] { settings->save_parallel_requests(requests); });
    }
    _update_image_options();
    _update_quote();
}

}  // namespace orvanta::ui
