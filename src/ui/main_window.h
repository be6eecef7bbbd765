#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <QMainWindow>

#include "core/batch/batch_driver.h"
#include "core/offer/quote.h"
#include "core/settings/settings.h"
#include "core/settings/window_geometry.h"
#include "ui/components/reference_images_dialog.h"
#include "ui/image_output_choice.h"
#include "ui/reference_choice.h"
#include "ui/window_services.h"

class QFrame;
class QGridLayout;
class QTimer;

namespace orvanta {
class ImageGeneratorService;
struct BatchGenerationResult;
}  // namespace orvanta

namespace orvanta::ui {

class BatchRunner;
class GalleryModel;
class HeaderSection;
class PreviewWindow;
class PromptInputSection;
class ServiceQuestions;
class SettingsPanel;

// The application's only window: header on top, the prompt editor on the left and the
// settings panel on the right. It is also the controller between the controls, the settings
// store and the batch run, and it remembers its own placement.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // How long the completed look stays before the window returns to idle.
    static constexpr int COMPLETION_HOLD_MS = 2000;
    // The placement is saved once moves and resizes have paused this long.
    static constexpr int GEOMETRY_SAVE_DELAY_MS = 400;
    // A typed project name is saved once typing has paused this long, and at close.
    static constexpr int PROJECT_NAME_SAVE_DELAY_MS = 500;
    // The remaining credit of a typed key is asked for once typing has paused this long.
    static constexpr int CREDIT_ASK_DELAY_MS = 800;

    explicit MainWindow(WindowServices services);
    ~MainWindow() override;

    QWidget* main_container = nullptr;
    QFrame* content = nullptr;
    HeaderSection* header = nullptr;
    QFrame* body = nullptr;
    QFrame* left_panel = nullptr;

    // Grid of the body; column 0 holds left_panel, cell (0, 1) holds settings_panel.
    QGridLayout* body_layout = nullptr;
    // Grid of left_panel; cell (0, 0) holds prompt_input.
    QGridLayout* left_panel_layout = nullptr;

    std::unique_ptr<SettingsService> settings;
    SettingsPanel* settings_panel = nullptr;
    PromptInputSection* prompt_input = nullptr;

    // The images of the latest batch, as the gallery shows them.
    GalleryModel* gallery_model() const { return _gallery; }
    // The separate gallery window; null until "Preview" first opens it.
    PreviewWindow* preview_window() const { return _preview_window; }

    // True from the start of a batch until the window is back to idle.
    bool is_generating() const { return _is_generating; }
    // True once the credential store has been asked for the stored key (shortly after the
    // first paint), whatever it answered.
    bool is_stored_key_loaded() const { return _stored_key_loaded; }
    // True while the service's model list is being fetched.
    bool is_model_list_fetching(const QString& service) const;
    // True once the key's remaining credit (or that it has no limit) is known.
    bool is_credit_known() const { return _credit_remaining.has_value(); }

  Q_SIGNALS:
    // Emitted after each save of the placement, for observers such as tests.
    void geometry_saved();
    // Emitted after each save of the project name, for observers such as tests.
    void project_name_saved();
    // Emitted once the stored key has been read into the key field (or found missing, or the
    // store failed).
    void stored_key_loaded();
    // Emitted once a fetch of the service's model list has ended, the menu refilled after a
    // success.
    void model_list_settled(const QString& service);
    // Emitted once a question about the key's remaining credit has been answered or failed.
    void credit_settled();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // The frame.
    void _configure_window();
    void _build_layout();
    void _build_panels();
    // source: the widget whose resize or map notification triggered the call; nullptr for a
    // call without an event.
    void _sync_body_columns(QObject* source = nullptr);
    // Tightens the layout while the window is shorter than the full layout needs to show the
    // whole form, and restores it exactly once the window is tall enough again.
    void _fit_height();
    void _set_compact(bool compact);
    void _on_close();

    // The controller.
    void _load_settings();
    // The keyring may be slow (a round trip to another process, an unlock prompt): the stored
    // key is read after the window's first paint, so the window appears without waiting.
    void _request_stored_api_key();
    void _load_stored_api_key();
    // known_count: the prompt count when the caller has just taken it from the editor.
    void _refresh_ui(bool update_status = true, std::optional<int> known_count = std::nullopt);
    void _update_auto_status();
    void _show_auto_status(int count, bool has_api_key);
    int _prompt_count() const;
    bool _api_key_field_filled() const;
    void _set_status(const std::string& message);
    void _on_prompts_changed(int count);
    void _on_prompts_cleared();
    void _on_api_key_changed(const QString& key);
    void _on_project_name_change(const QString& name);
    // Saves the name waiting for a pause in typing, if any.
    void _save_pending_project_name(bool report_in_status = true);
    void _save_project_name_at_close();
    void _on_ai_provider_change(const QString& provider);
    void _on_ai_model_change(const QString& model);
    void _on_aspect_ratio_change(const QString& aspect_ratio);
    void _on_variations_change(int variations);
    void _on_style_change(const QString& style);
    void _on_output_folder_change(const QString& folder);
    void _on_save_api_key(const QString& key);
    void _on_create_pack();
    // Marks the window as generating and runs `start`; a batch that cannot start is reported.
    void _start_batch(const std::function<void()>& start);
    // "Retry failed (N)": the latest pack's missing images, into that pack. A click during the
    // completed look ends that look and retries at once.
    void _on_retry_failed();
    // Shows "Retry failed (missing)" for _retry_pack while the editor holds the prompts the
    // pack was made from; withdraws the offer when it does not.
    void _offer_retry(int missing);
    void _withdraw_retry();
    // True when the editor's prompts are those of the latest batch. Cheap when they have not
    // been edited since the last answer.
    bool _editor_holds_batch_prompts();
    // After an edit of the prompts: the offer stands only while they are the pack's.
    void _check_retry_offer();
    void _connect_runner();
    // "Preview": the gallery in a window of its own, made on first use.
    void _show_preview_window();
    // A saved image opened from the gallery, in the desktop's viewer.
    void _open_image(const QString& file);
    void _handle_generation_success(const BatchGenerationResult& result);
    void _handle_generation_error(const std::string& message);
    void _handle_auth_error(const std::string& message);
    void _reset_generation_ui(const std::string& message);
    void _finalize_generation();

    // The offer (main_window_offer.cpp): the services' model lists, the quote and the key's
    // remaining credit.
    void _connect_questions();
    // Fetches, in the background, each service's list that is a day old or missing, once per
    // session: OpenRouter's always (it is public), OpenAI's once there is a key for it.
    void _fetch_due_lists();
    void _on_refresh_models();
    void _on_list_refreshed(const std::string& service, int image_models,
                            const std::string& not_kept, bool by_user);
    void _on_list_failed(const std::string& service, const std::string& message, bool by_user);
    void _update_refresh_button();
    // Says once that the chosen model is one a fresh list of its service lacks.
    void _tell_if_model_not_offered();
    std::string _not_offered_text(const std::string& service, const std::string& model) const;
    // The key a batch started now would use, as far as the window knows without asking the
    // credential store: the stored key when known, else the field's text.
    std::string _effective_api_key() const;
    // Asks for the OpenRouter key's remaining credit unless it is known or asked for already
    // (`again`: asked anew, as after a batch that spent some).
    void _ask_credit(bool again);
    // The quote line beside the prompts' title. known_count: as for _refresh_ui.
    void _update_quote(std::optional<int> known_count = std::nullopt);
    // The quote of `request`. Only the number of images changes from keystroke to keystroke:
    // the price per image is worked out when the choices change, and what recent runs of the
    // model cost is read in the background, never on this thread.
    Quote _quote_for(const QuoteRequest& request);
    // After a batch has run (its cost may now be remembered, its credit spent).
    void _after_batch();
    // Asks "start anyway?" when the quote of an OpenRouter batch is above the key's remaining
    // credit; false: the user said no.
    bool _confirm_within_credit(const BatchRequest& request, const Quote& quote);

    // The image options (main_window_image_options.cpp): background, format and quality, and
    // how many requests a batch keeps in flight.
    void _on_image_options();
    void _on_image_options_chosen(const ImageOutputOptions& output, int requests);
    // What the saved options come to for the chosen service and model.
    ImageOutputChoice _image_output_choice() const;
    // The reference images (main_window_references.cpp): chosen in their dialog for this
    // session, sent with every prompt of the next batch unless the model reads text only.
    void _on_references();
    void _on_references_chosen(const std::vector<ReferenceEntry>& references, bool anchor_first);
    ReferencesView _references_view() const;
    void _update_references();
    // Fills the batch's references and anchor as the button describes them.
    void _take_references(BatchRequest& request) const;
    // References each image is sent with, for the quote.
    int _references_sent() const;
    // The "Image options" button's text and tooltip follow the saved options and the model.
    void _update_image_options();
    // Gives `request` the options its model takes; false, with the reason on the status line,
    // when the services would refuse them (a transparent JPEG): nothing is to start then.
    bool _take_image_output(BatchRequest& request);

    // Runs a handler step that uses the settings store; a failure there is reported and the
    // rest of the step is skipped, the window goes on.
    void _with_settings(const char* action, const std::function<void()>& step,
                        bool report_in_status = true);

    // The placement.
    bool _is_window_maximized();
    void _maximize_window();
    bool _is_geometry_valid(const WindowGeometry& record) const;
    void _apply_startup_geometry();
    void _schedule_geometry_save(QObject* source = nullptr);
    void _save_window_geometry();
    // A placement that cannot be saved is reported on the console only: it is not worth
    // interrupting the user's status line for.
    void _save_placement_quietly();
    void _process_pending_layout();

    WindowServices _services;
    // Runs the batches on a worker thread; its news arrives as queued signals.
    BatchRunner* _runner = nullptr;
    // Asks the services for their lists and the key's credit, and reads the price memory, in
    // the background.
    ServiceQuestions* _questions = nullptr;
    // The services whose list was fetched this session without the user asking.
    std::set<std::string> _lists_fetched_at_start;
    // (service, model) pairs the status line has called no longer offered.
    std::set<std::pair<std::string, std::string>> _told_not_offered;
    // The key last read from or saved to the credential store. Kept only so that background
    // questions need not ask the store; never written anywhere.
    std::string _known_stored_key;
    // The remaining credit of _credit_key once known (inner nothing: the key has no limit), and
    // the OpenRouter key it was, or is being, asked for.
    std::optional<std::optional<double>> _credit_remaining;
    std::string _credit_key;
    QTimer* _credit_ask_job = nullptr;
    // What recent runs cost per image, by (service, model), as read in the background; a read
    // answered with an older generation was made before a later batch and is dropped.
    std::map<std::pair<std::string, std::string>, std::optional<double>> _remembered_prices;
    std::set<std::pair<std::string, std::string>> _remembered_price_reads;
    std::uint64_t _remembered_generation = 0;
    // The price of one image for the choices it was worked out for.
    struct UnitQuote {
        std::string service;
        std::string model;
        std::string aspect_ratio;
        std::size_t prompt_characters = 0;
        std::string quality;
        Quote quote;
    };
    std::optional<UnitQuote> _unit_quote;
    // The image options and the number of requests in flight, as last chosen (and saved, when
    // the settings store could save them).
    ImageOutputOptions _image_output;
    std::vector<ReferenceEntry> _references;
    bool _anchor_first = false;
    int _parallel_requests = DEFAULT_PARALLEL_REQUESTS;
    // The quote of the running batch, for the line that reports its cost.
    std::optional<Quote> _batch_quote;
    GalleryModel* _gallery = nullptr;
    PreviewWindow* _preview_window = nullptr;
    // The latest batch as it was asked for (without its key), and its pack while it has failed
    // images to retry.
    std::optional<BatchRequest> _last_batch;
    std::optional<std::filesystem::path> _retry_pack;
    // How many images _retry_pack was missing when last known.
    int _retry_missing = 0;
    // The running batch retries _retry_pack; and it has chosen the positions it asks for, so
    // the gallery shows what the pack holds.
    bool _retrying = false;
    bool _retry_planned = false;
    // The editor's content_edits() when its prompts were last found to be the batch's.
    std::optional<quint64> _prompts_matched_at;
    // A start-up message (an ignored models.json) that the automatic status does not replace
    // before the stored key has been read.
    std::optional<std::string> _startup_notice;
    bool _is_generating = false;
    // The running batch has said that the key was refused while other requests were in flight:
    // it keeps saying so until it ends.
    bool _rejection_shown = false;
    bool _ready = false;
    bool _stored_key_requested = false;
    bool _stored_key_loaded = false;
    // Asks for the stored key when a shown window has not been painted this long after
    // showing (minimised, or on a platform that paints late).
    QTimer* _stored_key_fallback = nullptr;

    // Re-polls the column rule while the body has no width yet.
    QTimer* _body_repoll = nullptr;
    // The grid of `content`: the header in row 0, the body in row 1.
    QGridLayout* _content_layout = nullptr;
    // Fits the layout to the height once the form's visible part has been laid out anew.
    QTimer* _height_fit_job = nullptr;
    // The least window height at which the full layout shows the whole form, as last measured
    // with the full layout; unknown until then.
    std::optional<int> _full_layout_height;
    QTimer* _completion_hold = nullptr;
    // Pending while a placement save waits for moves and resizes to pause.
    QTimer* _geometry_save_job = nullptr;
    bool _geometry_restored = false;

    // The project name as last saved (or loaded at start), and the one waiting on the timer
    // to be saved.
    std::string _saved_project_name;
    std::optional<std::string> _pending_project_name;
    QTimer* _project_name_save_job = nullptr;
};

}  // namespace orvanta::ui
