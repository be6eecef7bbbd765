// The controller half of MainWindow: fills the controls from the settings, keeps the create
// button and the status line current, saves choices as they are made, and runs a batch on a
// worker thread whose news reaches the window only as closures posted to the UI thread.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "core/batch/batch_driver.h"
#include "core/batch/image_generator.h"
#include "core/catalogue/ai_providers.h"
#include "core/prompts/prompt_parser.h"
#include "core/providers/auth_messages.h"
#include "core/providers/exceptions.h"
#include "core/providers/reported_cost.h"
#include "core/settings/settings.h"
#include "core/text/text_encoding.h"
#include "platform/folder_opener.h"
#include "ui/batch_runner.h"
#include "ui/components/ai_model.h"
#include "ui/components/ai_provider.h"
#include "ui/components/api_key.h"
#include "ui/components/aspect_ratio.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/gallery_section.h"
#include "ui/components/image_gallery.h"
#include "ui/components/preview_window.h"
#include "ui/components/project_name.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/components/style.h"
#include "ui/components/variations.h"
#include "ui/gallery_model.h"
#include "ui/main_window.h"

namespace orvanta::ui {

namespace {

QString to_qt(const std::string& text) {
    return QString::fromStdString(text);
}

std::string to_std(const QString& text) {
    return text.toStdString();
}

QString path_to_qt(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

bool is_existing_folder(const QString& folder) {
    std::error_code error;
    return !folder.isEmpty() && std::filesystem::is_directory(to_std(folder), error);
}

// In bytes of UTF-8, as the quote's token estimate counts them.
std::size_t average_prompt_length(const std::vector<std::string>& prompts) {
    std::size_t total = 0;
    for (const std::string& prompt : prompts) {
        total += prompt.size();
    }
    return prompts.empty() ? 0 : total / prompts.size();
}

}  // namespace

void MainWindow::_with_settings(const char* action, const std::function<void()>& step,
                                bool report_in_status) {
    try {
        step();
    } catch (const std::exception& error) {
        const std::string reason = message_of(error);
        safe_print("[Settings] Could not " + std::string(action) + ": " + reason,
                   PrintOptions{stderr});
        if (_ready && report_in_status) {
            _set_status("Settings error: could not " + std::string(action) + ". " + reason);
        }
    }
}

void MainWindow::_set_status(const std::string& message) {
    settings_panel->set_status(to_qt(message));
}

void MainWindow::_load_settings() {
    _with_settings("load the output folder", [this] {
        const std::string folder = settings->load_output_folder();
        if (!folder.empty()) {
            settings_panel->folder_picker->set_folder(to_qt(folder), false);
        } else {
            // Shown, and created when missing, but saved only once the user picks a folder.
            settings_panel->folder_picker->set_folder(path_to_qt(settings->default_output_folder()),
                                                      false);
        }
    });
    _with_settings("load the project name", [this] {
        const std::string name = settings->load_project_name();
        if (!name.empty()) {
            settings_panel->project_name->set_project_name(to_qt(name));
        }
    });
    _with_settings("load the service and model", [this] {
        const std::string provider = settings->load_ai_provider();
        settings_panel->ai_provider->set_selected(to_qt(provider));
        settings_panel->update_models_for_provider(to_qt(provider),
                                                   to_qt(settings->load_ai_model(provider)));
    });
    _with_settings("load the image options", [this] {
        _image_output = settings->load_image_output();
        _parallel_requests = settings->load_parallel_requests();
    });
    _update_image_options();
}

void MainWindow::_request_stored_api_key() {
    if (_stored_key_requested) {
        return;
    }
    _stored_key_requested = true;
    // Queued, so that whatever asked (the first paint) completes before the keyring is asked.
    QTimer::singleShot(0, this, [this] { _load_stored_api_key(); });
}

void MainWindow::_load_stored_api_key() {
    // Part of loading the settings: a failure goes to the console like the other loads.
    _with_settings(
        "load the API key",
        [this] {
            const std::string key = settings->load_api_key();
            _known_stored_key = key;
            // A key the user has typed meanwhile is theirs; the stored one still wins at
            // "Create".
            if (!key.empty() && settings_panel->api_key->get_api_key().isEmpty()) {
                settings_panel->api_key->set_api_key(to_qt(key));
            }
        },
        false);
    // Start-up is over: from now on the automatic status may replace a start-up message.
    const bool had_notice = std::exchange(_startup_notice, std::nullopt).has_value();
    _stored_key_loaded = true;
    Q_EMIT stored_key_loaded();
    // With the key known, the services can be asked what they serve and what it may spend.
    _fetch_due_lists();
    _ask_credit(false);
    // A fault in models.json says more than a mark the menu shows anyway.
    if (!had_notice) {
        _tell_if_model_not_offered();
    }
}

int MainWindow::_prompt_count() const {
    // The editor keeps the count as it is edited; parsing the whole list here would cost every
    // refresh (each key in the key field) time in proportion to the list.
    return prompt_input->prompt_count();
}

bool MainWindow::_api_key_field_filled() const {
    return !settings_panel->api_key->get_api_key().trimmed().isEmpty();
}

void MainWindow::_refresh_ui(bool update_status, std::optional<int> known_count) {
    if (!_ready) {
        return;
    }
    const int count = known_count ? *known_count : _prompt_count();
    const bool has_api_key = _api_key_field_filled();
    prompt_input->set_prompt_count(count);
    _update_quote(count);
    settings_panel->create_button->set_enabled(count > 0 && has_api_key && !_is_generating);
    if (update_status) {
        // The count just taken is the text's count now; a second parse of a long list would
        // only cost typing latency.
        _show_auto_status(count, has_api_key);
    }
}

void MainWindow::_update_auto_status() {
    _show_auto_status(_prompt_count(), _api_key_field_filled());
}

void MainWindow::_show_auto_status(int count, bool has_api_key) {
    // "Ready" says less than a fault found at start: the fault stays until start-up is over
    // (the stored key filled in, which refreshes the status on its own).
    if (_startup_notice) {
        _set_status(*_startup_notice);
        return;
    }
    if (count > 0) {
        _set_status(has_api_key ? std::string("Ready to generate")
                                : format_prompt_count_status(count));
    } else {
        _set_status(has_api_key ? "Ready" : "Waiting for API key");
    }
}

void MainWindow::_on_prompts_changed(int count) {
    // Reported on every key release and focus change, most of which change no prompt.
    _check_retry_offer();
    // The editor counted the very text the refresh would count again.
    _refresh_ui(true, count);
}

void MainWindow::_on_prompts_cleared() {
    if (!_ready) {
        return;
    }
    prompt_input->set_prompt_count(0);
    _update_quote(0);
    settings_panel->create_button->set_enabled(false);
    _check_retry_offer();
}

void MainWindow::_check_retry_offer() {
    // Other prompts are no longer the pack's: nothing of it to retry with them, even though the
    // retry itself reads the pack's own prompts.
    if (_retry_pack && !_editor_holds_batch_prompts()) {
        _withdraw_retry();
    }
}

bool MainWindow::_editor_holds_batch_prompts() {
    if (!_last_batch ||
        prompt_input->prompt_count() != static_cast<int>(_last_batch->prompts.size())) {
        return false;
    }
    // Arrow keys, focus changes and Shift are reported like edits; only a real edit costs a
    // parse of the whole list.
    const quint64 edits = prompt_input->content_edits();
    if (_prompts_matched_at == edits) {
        return true;
    }
    if (prompt_input->get_prompts() != _last_batch->prompts) {
        return false;
    }
    _prompts_matched_at = edits;
    return true;
}

void MainWindow::_offer_retry(int missing) {
    _retry_missing = missing;
    if (!_retry_pack || missing <= 0 || !_editor_holds_batch_prompts()) {
        _withdraw_retry();
        return;
    }
    settings_panel->folder_picker->offer_retry(missing);
}

void MainWindow::_withdraw_retry() {
    _retry_pack.reset();
    _retry_missing = 0;
    settings_panel->folder_picker->offer_retry(0);
}

void MainWindow::_on_api_key_changed(const QString& /*key*/) {
    _refresh_ui(true);
    if (_ready) {
        // Asked once typing pauses, not for every key.
        _credit_ask_job->start();
    }
}

// The field reports every released key; saving each one would sync the disk twice per key on
// the UI thread. A name is saved once typing pauses, and only when it differs from the one
// saved: keys that change nothing (arrows, Shift) and edits undone in time save nothing.
void MainWindow::_on_project_name_change(const QString& name) {
    if (!_ready) {
        return;
    }
    std::string trimmed = to_std(name);
    if (trimmed == _saved_project_name) {
        _pending_project_name.reset();
        _project_name_save_job->stop();
        return;
    }
    _pending_project_name = std::move(trimmed);
    _project_name_save_job->start();
}

void MainWindow::_save_pending_project_name(bool report_in_status) {
    _project_name_save_job->stop();
    if (!_pending_project_name) {
        return;
    }
    const std::string name = std::move(*_pending_project_name);
    _pending_project_name.reset();
    // A failed save leaves the saved name as it was, so the next change tries again.
    _with_settings(
        "save the project name",
        [&] {
            settings->save_project_name(name);
            _saved_project_name = name;
            Q_EMIT project_name_saved();
        },
        report_in_status);
}

void MainWindow::_save_project_name_at_close() {
    // Taken from the field, not only from the last report: text can arrive without a key
    // release (an input method's commit).
    _on_project_name_change(settings_panel->project_name->get_project_name());
    // The status line goes with the window; the console still hears of a failure.
    _save_pending_project_name(false);
}

void MainWindow::_on_ai_provider_change(const QString& provider) {
    if (!_ready) {
        return;
    }
    const std::string service = to_std(provider);
    const std::vector<std::string> models = get_models_for_provider(service);
    const std::string first_model = models.empty() ? std::string() : models.front();
    _with_settings("save the service", [&] { settings->save_ai_provider(service); });
    // The model list follows the service even when saving failed, so the two never disagree
    // on screen.
    settings_panel->update_models_for_provider(provider, to_qt(first_model));
    _with_settings("save the model", [&] { settings->save_ai_model(first_model); });
    _update_refresh_button();
    _update_image_options();
    _update_quote();
    _tell_if_model_not_offered();
}

void MainWindow::_on_ai_model_change(const QString& model) {
    if (!_ready) {
        return;
    }
    _with_settings("save the model", [&] { settings->save_ai_model(to_std(model)); });
    _update_image_options();
    _update_quote();
    _tell_if_model_not_offered();
}

void MainWindow::_on_aspect_ratio_change(const QString& /*aspect_ratio*/) {
    _refresh_ui(true);
}

void MainWindow::_on_variations_change(int /*variations*/) {
    _refresh_ui(true);
}

void MainWindow::_on_style_change(const QString& /*style*/) {
    // Read when a batch starts; nothing to do now.
}

void MainWindow::_on_output_folder_change(const QString& folder) {
    if (!_ready) {
        return;
    }
    _with_settings("save the output folder", [&] {
        settings->save_output_folder(to_std(folder));
        _refresh_ui(false);
        _set_status("Output folder selected");
    });
}

void MainWindow::_on_save_api_key(const QString& key) {
    if (!_ready) {
        return;
    }
    const std::string trimmed = to_std(key.trimmed());
    if (trimmed.empty()) {
        // A key stored earlier stays stored.
        _refresh_ui(false);
        _set_status("Waiting for API key");
        return;
    }
    _with_settings("save the API key", [&] {
        const bool kept = settings->save_api_key(trimmed);
        _known_stored_key = trimmed;
        _refresh_ui(false);
        _set_status(kept ? "API key saved successfully"
                         : "Credential store error: the API key is kept for this session only");
    });
    _credit_ask_job->stop();
    _ask_credit(false);
    // A key for OpenAI makes its list one that can be asked for.
    _fetch_due_lists();
}

void MainWindow::_on_create_pack() {
    if (_is_generating) {
        return;
    }
    // Everything the batch runs with, copied from the controls at the moment of the click.
    BatchRequest request;
    request.prompts = parse_prompts(to_std(prompt_input->get_prompts_text()));
    if (request.prompts.empty()) {
        _set_status("Please paste at least one prompt");
        return;
    }
    // The stored key wins over text typed into the field and not saved yet.
    _with_settings("read the stored API key", [&] { request.api_key = settings->load_api_key(); });
    if (request.api_key.empty()) {
        request.api_key = to_std(settings_panel->api_key->get_api_key().trimmed());
    }
    if (request.api_key.empty()) {
        _set_status("Missing API key. Please save your API key first.");
        return;
    }
    const QString folder = settings_panel->folder_picker->get_folder();
    if (!is_existing_folder(folder)) {
        _set_status("Please select an output folder");
        return;
    }
    request.output_folder = to_std(folder);
    request.aspect_ratio = to_std(settings_panel->aspect_ratio->get_selected());
    request.variations = settings_panel->variations->get_selected();
    request.style = to_std(settings_panel->style->get_selected());
    request.project_name = to_std(settings_panel->project_name->get_project_name());
    request.provider = to_std(settings_panel->ai_provider->get_selected());
    request.model = to_std(settings_panel->ai_model->get_selected());
    // A model kept selected after a new list dropped it from the catalogue: the service would
    // be sent some other model in its place.
    if (!find_catalogue_model(request.provider, request.model)) {
        _set_status(_not_offered_text(request.provider, request.model));
        return;
    }
    if (!_take_image_output(request)) {
        return;
    }
    _take_references(request);
    const Quote quote = _quote_for(QuoteRequest{
        request.provider, request.model, request.aspect_ratio,
        static_cast<int>(request.prompts.size()) * request.variations,
        average_prompt_length(request.prompts), request.output.quality, _references_sent()});
    if (!_confirm_within_credit(request, quote)) {
        _set_status("Not started: the quote is above the key's remaining credit.");
        return;
    }

    safe_print("Provider: " + request.provider);
    safe_print("Model: " + request.model);

    _withdraw_retry();
    _retrying = false;
    _gallery->start_batch(request.prompts, request.variations);
    _last_batch = request;
    _last_batch->api_key.clear();
    _batch_quote = quote;
    // The prompts were read from the editor just now.
    _prompts_matched_at = prompt_input->content_edits();
    _start_batch([&] { _runner->start(std::move(request), _parallel_requests); });
}

void MainWindow::_start_batch(const std::function<void()>& start) {
    _is_generating = true;
    _rejection_shown = false;
    settings_panel->create_button->set_generating();
    settings_panel->create_button->reset_progress();
    _set_status("Preparing...");
    try {
        start();
    } catch (const std::system_error& error) {
        // The system has no thread to give (a process limit): nothing was started.
        const std::string reason = error.code().message();
        safe_print("[Error] Could not start the batch: " + reason);
        _reset_generation_ui("Unknown error. Could not start the batch: " + reason);
    }
}

void MainWindow::_on_retry_failed() {
    if (!_retry_pack || !_last_batch) {
        return;
    }
    if (_completion_hold->isActive()) {
        // The completed look is a pause for the eye, not work: a click on the retry it offers
        // means the user has seen it.
        _completion_hold->stop();
        _finalize_generation();
    }
    if (_is_generating) {
        return;
    }
    // The window's current service, model and key; the pack's own size, style and variations.
    BatchRequest made_with = *_last_batch;
    _with_settings("read the stored API key",
                   [&] { made_with.api_key = settings->load_api_key(); });
    if (made_with.api_key.empty()) {
        made_with.api_key = to_std(settings_panel->api_key->get_api_key().trimmed());
    }
    if (made_with.api_key.empty()) {
        _set_status("Missing API key. Please save your API key first.");
        return;
    }
    made_with.provider = to_std(settings_panel->ai_provider->get_selected());
    made_with.model = to_std(settings_panel->ai_model->get_selected());
    if (!find_catalogue_model(made_with.provider, made_with.model)) {
        _set_status(_not_offered_text(made_with.provider, made_with.model));
        return;
    }
    // The options chosen now, as for the service and model: what the pack's images were asked
    // with is not part of its record.
    if (!_take_image_output(made_with)) {
        return;
    }
    _batch_quote = _quote_for(
        QuoteRequest{made_with.provider, made_with.model, made_with.aspect_ratio, _retry_missing,
                     average_prompt_length(made_with.prompts), made_with.output.quality});
    safe_print("Retrying the failed images of " + _retry_pack->string());
    // Hidden while it runs; offered again if the run ends before its last image.
    settings_panel->folder_picker->offer_retry(0);
    _retrying = true;
    _retry_planned = false;
    _start_batch(
        [&] { _runner->finish_pack(*_retry_pack, std::move(made_with), _parallel_requests); });
}

void MainWindow::_connect_runner() {
    connect(_runner, &BatchRunner::status_changed, this, [this](const std::string& message) {
        // Once the key was refused, the steps of the requests still in flight would only hide
        // why the batch is ending.
        if (!_rejection_shown) {
            _set_status(message);
        }
    });
    connect(_runner, &BatchRunner::key_rejected, this,
            [this](const std::string& message, int in_flight) {
                _rejection_shown = true;
                _set_status(message + ": no new requests; waiting for the " +
                            std::to_string(in_flight) + " in flight.");
            });
    connect(_runner, &BatchRunner::finishing_planned, this,
            [this](const BatchRequest& request, const std::vector<int>& positions) {
                _retry_planned = true;
                _gallery->start_finishing(request.finish->folder, request.prompts,
                                          request.variations, positions);
            });
    connect(_runner, &BatchRunner::image_finished, this,
            [this](const ImageEvent& image) { _gallery->finish_image(image); });
    connect(_runner, &BatchRunner::progress_changed, this, [this](int current, int total) {
        settings_panel->create_button->set_generating_progress(current, total);
        settings_panel->create_button->set_progress(current, total);
    });
    connect(_runner, &BatchRunner::finished, this,
            [this](const BatchGenerationResult& result) { _handle_generation_success(result); });
    connect(_runner, &BatchRunner::failed, this, [this](bool auth, const std::string& shown) {
        if (auth) {
            _handle_auth_error(shown);
        } else {
            _handle_generation_error(shown);
        }
    });
}

void MainWindow::_show_preview_window() {
    if (_preview_window == nullptr) {
        _preview_window = new PreviewWindow(this, _gallery);
        connect(_preview_window->section->gallery, &ImageGallery::open_requested, this,
                [this](const QString& file) { _open_image(file); });
    }
    _preview_window->show();
    _preview_window->raise();
    _preview_window->activateWindow();
}

void MainWindow::_open_image(const QString& file) {
    _services.folder_opener->open_file(file);
}

void MainWindow::_handle_generation_success(const BatchGenerationResult& result) {
    _gallery->end_batch();
    const bool was_retry = std::exchange(_retrying, false);
    auto* button = settings_panel->create_button;
    if (!result.pack_folder.empty()) {
        settings_panel->folder_picker->set_latest_pack(to_qt(result.pack_folder));
    }
    // Images that failed can be asked for again, into the same pack.
    if (result.failed > 0 && !result.pack_folder.empty()) {
        _retry_pack = std::filesystem::path(result.pack_folder);
        _offer_retry(result.failed);
    } else {
        _withdraw_retry();
    }
    button->animate_progress_to(1.0);
    button->set_completed();
    const bool nothing_missing = was_retry && result.total_images == 0;
    if (nothing_missing && _last_batch && !result.pack_folder.empty()) {
        // Another run filled the pack meanwhile: every tile is its saved image.
        _gallery->start_finishing(std::filesystem::path(result.pack_folder), _last_batch->prompts,
                                  _last_batch->variations, {});
    }
    if (nothing_missing) {
        _set_status("Nothing was missing");
    } else if (result.generated == 0) {
        const std::vector<std::string> messages = result.completion_messages();
        _set_status(messages.empty() ? std::string("No images were generated.") : messages.front());
    } else {
        _set_status(result.is_partial_success() ? result.failure_summary()
                                                : std::string("Image Pack created successfully!"));
        // The quote made before the click beside what the service reported, so that the two
        // can be compared.
        const std::optional<double> quoted =
            _batch_quote ? _batch_quote->total_usd() : std::nullopt;
        safe_print("Generated " + std::to_string(result.generated) + "/" +
                   std::to_string(result.total_images) + " images" +
                   (result.cost_usd ? ", reported cost " + format_cost(*result.cost_usd) : "") +
                   (quoted ? " · quoted " + quote_price_text(*_batch_quote) : "") + ".");
        if (!result.pack_folder.empty()) {
            safe_print(result.pack_folder);
        }
    }
    _completion_hold->start(COMPLETION_HOLD_MS);
    _after_batch();
}

void MainWindow::_handle_generation_error(const std::string& message) {
    _reset_generation_ui(message);
}

void MainWindow::_handle_auth_error(const std::string& message) {
    _reset_generation_ui(message.empty() ? std::string(INVALID_API_KEY_STATUS) : message);
}

void MainWindow::_reset_generation_ui(const std::string& message) {
    // Tiles still waiting will not come; those a retry asked for again show their failure again.
    _gallery->end_batch();
    _set_status(message);
    _is_generating = false;
    settings_panel->create_button->reset_progress();
    settings_panel->create_button->restore_default();
    _refresh_ui(false);
    _after_batch();
    if (std::exchange(_retrying, false)) {
        // A retry that ended early (the pack busy or unreadable, the key refused) leaves the
        // pack missing what it did not fill. Once it has chosen its positions the gallery shows
        // the pack as it is; before, the count offered last still holds.
        _offer_retry(_retry_planned ? _gallery->rowCount() - _gallery->saved_count()
                                    : _retry_missing);
    }
}

void MainWindow::_finalize_generation() {
    _is_generating = false;
    settings_panel->create_button->reset_progress();
    settings_panel->create_button->restore_default();
    _refresh_ui(true);
}

}  // namespace orvanta::ui
