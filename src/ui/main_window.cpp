#include "ui/main_window.h"

#include <string>
#include <string_view>

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QScrollArea>
#include <QTimer>

#include "core/catalogue/user_models.h"
#include "core/settings/kept_model_lists.h"
#include "core/settings/settings.h"
#include "core/text/text_encoding.h"
#include "platform/folder_opener.h"
#include "ui/batch_runner.h"
#include "ui/body_columns.h"
#include "ui/branding.h"
#include "ui/components/folder_picker.h"
#include "ui/components/gallery_section.h"
#include "ui/components/header.h"
#include "ui/components/image_gallery.h"
#include "ui/components/message_dialogs.h"
#include "ui/components/project_name.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/gallery_model.h"
#include "ui/service_questions.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

constexpr int BODY_REPOLL_MS = 10;
constexpr int STORED_KEY_FALLBACK_MS = 250;

// The console line names the file's whole path; the status line has room for its fault only.
std::string models_file_notice(const std::string& console_line) {
    constexpr std::string_view marker = " ignored: ";
    const std::size_t at = console_line.find(marker);
    const std::string fault =
        at == std::string::npos ? console_line : console_line.substr(at + marker.size());
    return "Error in models.json (ignored): " + fault;
}

QTimer* single_shot_timer(QObject* owner, const char* name, int interval_ms) {
    auto* timer = new QTimer(owner);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setSingleShot(true);
    timer->setInterval(interval_ms);
    return timer;
}

QFrame* transparent_frame(QWidget* parent, const QString& name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(frame_style(name, {}));
    return frame;
}

}  // namespace

MainWindow::MainWindow(WindowServices services) : _services(std::move(services)) {
    // One opener for the folder buttons and the gallery.
    if (!_services.folder_opener) {
        _services.folder_opener = std::make_shared<platform::DesktopFolderOpener>();
    }
    // Creating the store creates the settings folder and imports a legacy settings file.
    settings = std::make_unique<SettingsService>(_services.home_dir, *_services.credentials);
    // One set of message windows for the editor and the window's own questions.
    if (!_services.message_dialogs) {
        _services.message_dialogs = std::make_shared<StyledMessageDialogs>();
    }
    // Before any menu is filled: the model menu lists the user's models after the built-in ones,
    // and the models the services listed when last asked (a saved one of them still loads).
    const std::filesystem::path settings_dir = settings_folder(_services.home_dir);
    if (const auto ignored = load_user_models(settings_dir)) {
        safe_print(*ignored);
        _startup_notice = models_file_notice(*ignored);
    }
    for (const std::string& line : load_kept_lists(settings_dir)) {
        safe_print("[Models] " + line);
    }
    _runner = new BatchRunner(_services.providers, _services.pause, _services.start_thread,
                              settings_dir, this);
    _connect_runner();
    _questions = new ServiceQuestions(settings_dir, _services.service_connection, this);
    _connect_questions();
    _credit_ask_job = single_shot_timer(this, "credit_ask_job", CREDIT_ASK_DELAY_MS);
    connect(_credit_ask_job, &QTimer::timeout, this, [this] { _ask_credit(false); });
    _is_generating = false;
    _ready = false;
    _geometry_restored = false;
    _geometry_save_job = single_shot_timer(this, "geometry_save_job", GEOMETRY_SAVE_DELAY_MS);
    connect(_geometry_save_job, &QTimer::timeout, this, [this] { _save_placement_quietly(); });
    _project_name_save_job =
        single_shot_timer(this, "project_name_save_job", PROJECT_NAME_SAVE_DELAY_MS);
    connect(_project_name_save_job, &QTimer::timeout, this,
            [this] { _save_pending_project_name(); });
    _stored_key_fallback = single_shot_timer(this, "stored_key_fallback", STORED_KEY_FALLBACK_MS);
    connect(_stored_key_fallback, &QTimer::timeout, this, [this] { _request_stored_api_key(); });
    _completion_hold = single_shot_timer(this, "completion_hold", COMPLETION_HOLD_MS);
    connect(_completion_hold, &QTimer::timeout, this, [this] { _finalize_generation(); });

    _configure_window();
    _build_layout();
    _build_panels();
    settings_panel->folder_picker->set_retry_callback([this] { _on_retry_failed(); });
    _gallery = new GalleryModel(this);
    settings_panel->set_gallery_model(_gallery);
    settings_panel->folder_picker->set_preview_callback([this] { _show_preview_window(); });
    connect(settings_panel->gallery_section->gallery, &ImageGallery::open_requested, this,
            [this](const QString& file) { _open_image(file); });
    // Sections that announce their first value while being built, and the values loaded
    // here, reach handlers that ignore them until the window is ready.
    _load_settings();
    // What the field starts with counts as saved: no save until the user changes it.
    _saved_project_name = settings_panel->project_name->get_project_name().toStdString();
    _ready = true;

    // The window's own moves and resizes are watched from here on (eventFilter); the saved
    // placement is applied on the event loop's first turn, after construction. The stored key
    // is read once the window has painted (eventFilter).
    QTimer::singleShot(0, this, [this] { _apply_startup_geometry(); });

    _refresh_ui(true);
}

MainWindow::~MainWindow() {
    // A window deleted while still on screen is hidden here, while it is whole: hiding moves
    // the keyboard focus away, and a field that loses it reports its text to this window's
    // handlers. Left to the base destructor, that report would reach a half-destroyed window.
    if (isVisible()) {
        hide();
    }
    // A name waiting for a pause in typing, or reported just now by the field losing the
    // focus, is not lost with the window.
    _save_project_name_at_close();
}

void MainWindow::_build_panels() {
    SettingsPanelCallbacks callbacks;
    callbacks.on_project_name_change = [this](const QString& name) {
        _on_project_name_change(name);
    };
    callbacks.on_aspect_ratio_change = [this](const QString& ratio) {
        _on_aspect_ratio_change(ratio);
    };
    callbacks.on_variations_change = [this](int variations) { _on_variations_change(variations); };
    callbacks.on_ai_provider_change = [this](const QString& provider) {
        _on_ai_provider_change(provider);
    };
    callbacks.on_ai_model_change = [this](const QString& model) { _on_ai_model_change(model); };
    callbacks.on_style_change = [this](const QString& style) { _on_style_change(style); };
    callbacks.on_output_folder_change = [this](const QString& folder) {
        _on_output_folder_change(folder);
    };
    callbacks.on_api_key_change = [this](const QString& key) { _on_api_key_changed(key); };
    callbacks.on_save_api_key = [this](const QString& key) { _on_save_api_key(key); };
    callbacks.on_create_pack = [this] { _on_create_pack(); };
    callbacks.on_refresh_models = [this] { _on_refresh_models(); };
    callbacks.on_image_options = [this] { _on_image_options(); };
    callbacks.on_references = [this] { _on_references(); };
    settings_panel = new SettingsPanel(body, std::move(callbacks), _services.file_dialogs,
                                       _services.folder_opener);
    body_layout->addWidget(settings_panel, 0, 1);
    _height_fit_job = single_shot_timer(this, "height_fit_job", 0);
    connect(_height_fit_job, &QTimer::timeout, this, [this] { _fit_height(); });
    settings_panel->set_form_room_callback([this] { _height_fit_job->start(); });

    prompt_input = new PromptInputSection(
        left_panel, [this](int count) { _on_prompts_changed(count); },
        [this] { _on_prompts_cleared(); },
        [this](const QString& message) { settings_panel->set_status(message); },
        _services.file_dialogs, _services.message_dialogs);
    left_panel_layout->setContentsMargins(theme::PANEL_PADDING, theme::PANEL_PADDING,
                                          theme::PANEL_PADDING, theme::PANEL_PADDING);
    left_panel_layout->addWidget(prompt_input, 0, 0);
}

void MainWindow::_configure_window() {
    setObjectName(QStringLiteral("main_window"));
    setWindowTitle(QString::fromUtf8(theme::WINDOW_TITLE) + QStringLiteral(" \u2014 ") +
                   QString::fromUtf8(theme::WINDOW_SUBTITLE));
    setMinimumSize(theme::MIN_WIDTH, theme::MIN_HEIGHT);
    setStyleSheet(QStringLiteral("QMainWindow#main_window { background-color: %1; }")
                      .arg(QLatin1String(theme::BG_DARK)));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        apply_dark_appearance(*app);
    }
    apply_window_icon(this);
    // Destroying the window on close ends the event loop (the last window is gone).
    setAttribute(Qt::WA_DeleteOnClose);
}

void MainWindow::_build_layout() {
    main_container = transparent_frame(this, QStringLiteral("main_container"));
    setCentralWidget(main_container);
    auto* container_layout = new QGridLayout(main_container);
    container_layout->setContentsMargins(0, 0, 0, 0);
    container_layout->setSpacing(0);

    content = transparent_frame(main_container, QStringLiteral("content"));
    container_layout->addWidget(content, 0, 0);
    container_layout->setRowStretch(0, 1);
    container_layout->setColumnStretch(0, 1);

    auto* content_layout = new QGridLayout(content);
    _content_layout = content_layout;
    content_layout->setContentsMargins(theme::PADDING_X, theme::PADDING_Y, theme::PADDING_X,
                                       theme::PADDING_Y);
    content_layout->setSpacing(0);
    content_layout->setRowMinimumHeight(0, theme::HEADER_HEIGHT);
    content_layout->setRowStretch(0, 0);
    content_layout->setRowStretch(1, 1);
    content_layout->setColumnStretch(0, 1);
    content_layout->setVerticalSpacing(theme::HEADER_BOTTOM_GAP);

    header = new HeaderSection(content);
    content_layout->addWidget(header, 0, 0);

    body = transparent_frame(content, QStringLiteral("body"));
    // The column minimums below follow the body's width; an explicit tiny minimum keeps them
    // from becoming the body's own minimum, so the window can still be made narrower.
    body->setMinimumSize(1, 1);
    content_layout->addWidget(body, 1, 0);

    body_layout = new QGridLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setHorizontalSpacing(theme::COLUMN_GAP);
    body_layout->setVerticalSpacing(0);
    body_layout->setRowStretch(0, 1);
    body_layout->setColumnStretch(0, theme::PROMPT_COLUMN_WEIGHT);
    body_layout->setColumnStretch(1, theme::SETTINGS_COLUMN_WEIGHT);

    left_panel = new QFrame(body);
    left_panel->setObjectName(QStringLiteral("left_panel"));
    left_panel->setStyleSheet(
        frame_style(left_panel->objectName(),
                    {theme::BG_SURFACE, theme::CORNER_RADIUS_LARGE, 1, theme::BORDER_SUBTLE}));
    body_layout->addWidget(left_panel, 0, 0);

    left_panel_layout = new QGridLayout(left_panel);
    left_panel_layout->setContentsMargins(0, 0, 0, 0);
    left_panel_layout->setRowStretch(0, 1);
    left_panel_layout->setColumnStretch(0, 1);

    _body_repoll = single_shot_timer(this, "body_column_repoll", BODY_REPOLL_MS);
    connect(_body_repoll, &QTimer::timeout, this, [this] { _sync_body_columns(); });

    body->installEventFilter(this);
    installEventFilter(this);
    QTimer::singleShot(0, this, [this] { _sync_body_columns(); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        _sync_body_columns(watched);
    }
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        _schedule_geometry_save(watched);
    }
    if (watched == this && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
        // At once, before the next frame: a window that opens or is made short never shows the
        // full layout. The form reports again once its part is laid out (see _build_panels).
        _fit_height();
    }
    if (watched == this && !_stored_key_requested) {
        if (event->type() == QEvent::Paint) {
            _request_stored_api_key();
        } else if (event->type() == QEvent::Show) {
            _stored_key_fallback->start();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::_sync_body_columns(QObject* source) {
    if (source != nullptr && source != this && source != body) {
        return;
    }
    // A body that has never been shown has no laid-out width yet, whatever its default
    // geometry says.
    const int total = body->isVisible() ? body->width() : 0;
    const auto columns = body_column_widths(total);
    if (!columns) {
        _body_repoll->start();
        return;
    }
    body_layout->setColumnMinimumWidth(0, columns->left);
    body_layout->setColumnStretch(0, theme::PROMPT_COLUMN_WEIGHT);
    body_layout->setColumnMinimumWidth(1, columns->right);
    body_layout->setColumnStretch(1, theme::SETTINGS_COLUMN_WEIGHT);
}

void MainWindow::_fit_height() {
    if (!isVisible()) {
        return;
    }
    // Measured on a finished layout only: one half-way through a change would mislead.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (!settings_panel->is_compact()) {
        _full_layout_height = height() - settings_panel->form_room();
    }
    _set_compact(_full_layout_height && height() < *_full_layout_height);
}

void MainWindow::_set_compact(bool compact) {
    if (compact == settings_panel->is_compact()) {
        return;
    }
    header->set_compact(compact);
    const int padding_y = compact ? theme::COMPACT_PADDING_Y : theme::PADDING_Y;
    _content_layout->setContentsMargins(theme::PADDING_X, padding_y, theme::PADDING_X, padding_y);
    _content_layout->setRowMinimumHeight(
        0, compact ? theme::COMPACT_HEADER_HEIGHT : theme::HEADER_HEIGHT);
    settings_panel->set_compact(compact);
    // The new gaps take their places now, not on a later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    _on_close();
    event->accept();
}

void MainWindow::_on_close() {
    // The placement is saved before the window goes (WA_DeleteOnClose destroys it once the
    // close is accepted); a save still waiting on the timer is dropped. A project name still
    // waiting for a pause in typing is saved now.
    _save_project_name_at_close();
    _save_placement_quietly();
}

}  // namespace orvanta::ui
