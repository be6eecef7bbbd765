// Shows the main window, and the settings panel on its own, on a real X server and saves both
// as pictures in the folder given as the only argument. Fails when the window's surfaces do not
// carry the theme's colours.

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app.h"
#include "core/providers/adapters/dispatch.h"
#include "core/settings/memory_credential_store.h"
#include "platform/dialogs.h"
#include "platform/folder_opener.h"
#include "ui/components/ai_provider.h"
#include "ui/components/api_key.h"
#include "ui/components/aspect_ratio.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/header.h"
#include "ui/components/project_name.h"
#include "ui/components/settings_panel.h"
#include "ui/components/variations.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace theme = orvanta::theme;

namespace {

// Every chooser returns an empty string.
class NoDialogs : public orvanta::platform::FileDialogs {
  public:
    QString choose_folder(QWidget*, const QString&) override { return {}; }
    QString choose_open_file(QWidget*, const QString&, const QString&) override { return {}; }
};

// Any path counts as an existing folder, whatever the machine holds, and opening a folder or file
// does nothing.
class EveryFolderExists : public orvanta::platform::FolderOpener {
  public:
    bool is_existing_folder(const QString&) const override { return true; }
    void open_folder(const QString&) override {}
    void open_file(const QString&) override {}
};

// Incremented by each failed check; main returns 1 if it is non-zero.
int failures = 0;

// Compares one pixel exactly with a hex colour from the theme. A mismatch is printed and counted
// rather than stopping the run, so every check still runs.
void expect_color(const QImage& image, QPoint at, const char* expected, const char* what) {
    const QColor got = image.pixelColor(at);
    if (got != QColor(expected)) {
        std::fprintf(stderr, "FAIL: %s at (%d, %d) is %s, expected %s\n", what, at.x(), at.y(),
                     qPrintable(got.name(QColor::HexRgb).toUpper()), expected);
        ++failures;
    }
}

// Shows the window, waits until it is on screen and `settled` holds, then saves its picture.
template <typename Settled>
QImage shoot(QWidget* window, const QString& file, Settled settled) {
    window->show();
    // A window that never settles is counted as a failure but still photographed, so there is a
    // picture to look at.
    if (!QTest::qWaitForWindowExposed(window) || !QTest::qWaitFor(settled)) {
        std::fprintf(stderr, "FAIL: %s never settled on screen\n", qPrintable(file));
        ++failures;
    }
    QCoreApplication::processEvents();
    // Grabs the native window from the screen, so the picture shows what was actually drawn.
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    if (!shot.save(file)) {
        std::fprintf(stderr, "FAIL: cannot save %s\n", qPrintable(file));
        ++failures;
    }
    std::printf("saved %s (%dx%d)\n", qPrintable(file), shot.width(), shot.height());
    return shot.toImage();
}

}  // namespace

// Exit codes: 2 for wrong usage, 1 when setup or any check fails, 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The application object as the program builds it, on a home folder of its own whose
    // saved placement is a 1400 x 860 window.
    QTemporaryDir home;
    // QFile does not create folders, so ".orvanta" must exist before the settings file is opened.
    QDir().mkpath(home.filePath(QStringLiteral(".orvanta")));
    QFile settings_file(home.filePath(QStringLiteral(".orvanta/settings.json")));
    // QFile::write returns -1 on error, which the < 0 test catches.
    if (!settings_file.open(QIODevice::WriteOnly) ||
        settings_file.write(
            R"({"window_geometry": {"width": 1400, "height": 860, "x": 20, "y": 20}})") < 0) {
        std::fprintf(stderr, "FAIL: cannot prepare the settings file\n");
        return 1;
    }
    settings_file.close();
    // The lambda supplies the services the application builds its window from; `home` is declared
    // earlier in main, so it outlives the application object.
    orvanta::OrvantaApp app(argc, argv, [&] {
        orvanta::ui::WindowServices services;
        services.home_dir = home.path().toStdString();
        services.credentials = std::make_shared<orvanta::MemoryCredentialStore>();
        // The registry is a long-lived global, so the shared_ptr is given a deleter that does
        // nothing and never frees it.
        services.providers = std::shared_ptr<const orvanta::ProviderRegistry>(
            &orvanta::PROVIDER_MODULES, [](const orvanta::ProviderRegistry*) {});
        services.pause = [](int) {};
        // The model-list and credit questions go to a local port nothing listens on: refused at
        // once, nothing leaves the machine.
        services.service_connection = [](const std::string&) {
            orvanta::ConnectionSettings refused;
            refused.base_url = "https://127.0.0.1:1";
            return refused;
        };
        return services;
    });
    QDir().mkpath(out);

    orvanta::ui::MainWindow& window = *app.window;
    // Matches the 1400 x 860 placement written to the settings file above.
    window.resize(1400, 860);
    const QImage main_shot = shoot(&window, out + QStringLiteral("/main_window.png"),
                                   [&] { return window.body_layout->columnMinimumWidth(0) > 0; });
    // (6, 6) lies near the top-left corner, on the bare window background.
    expect_color(main_shot, {6, 6}, theme::BG_DARK, "window background");
    // In the panel's padding, beside the prompt editor.
    expect_color(main_shot,
                 window.left_panel->mapTo(
                     &window, QPoint(theme::PANEL_PADDING / 2, window.left_panel->height() / 2)),
                 theme::BG_SURFACE, "left panel");
    // A point inside the logo tile, mapped into window coordinates like every other probe.
    expect_color(main_shot, window.header->logo->mapTo(&window, QPoint(3, 40)), theme::BG_ELEVATED,
                 "logo tile");

    // The settings panel alone, at the size it has on the right of the window above, in the
    // state of a window that is ready to generate.
    QWidget panel_window;
    panel_window.setObjectName(QStringLiteral("panel_window"));
    // The id selector matches only the widget with this object name, so the child widgets keep
    // their own styles.
    panel_window.setStyleSheet(
        QStringLiteral("#panel_window { background: %1; }").arg(QLatin1String(theme::BG_DARK)));
    auto* outer = new QGridLayout(&panel_window);
    outer->setContentsMargins(theme::PADDING_X, theme::PADDING_Y, theme::PADDING_X,
                              theme::PADDING_Y);
    auto* settings = new orvanta::ui::SettingsPanel(
        &panel_window, {}, std::make_shared<NoDialogs>(), std::make_shared<EveryFolderExists>());
    outer->addWidget(settings);
    settings->folder_picker->set_folder(
        QStringLiteral("/home/someone/Pictures/Orvanta/Projects/Autumn Catalogue"), false);
    settings->folder_picker->set_latest_pack(
        QStringLiteral("/home/someone/Pictures/Pack_2024-10-01_12-00-00"));
    settings->project_name->set_project_name(QStringLiteral("Autumn Catalogue"));
    settings->api_key->set_api_key(QStringLiteral("sk-or-v1-0123456789abcdef"));
    settings->create_button->set_enabled(true);
    settings->set_status(QStringLiteral("Ready to generate"));

    // The panel size is padded on both sides, so the outer window is 970 + 2 * PADDING_X wide and
    // 702 + 2 * PADDING_Y tall.
    const QSize panel_size(970, 702);
    panel_window.resize(panel_size.width() + 2 * theme::PADDING_X,
                        panel_size.height() + 2 * theme::PADDING_Y);
    orvanta::ui::FolderPickerSection* picker = settings->folder_picker;
    orvanta::ui::ApiKeySection* api_key = settings->api_key;
    const QImage panel_shot =
        shoot(&panel_window, out + QStringLiteral("/settings_sections.png"), [&] {
            // Settled once the path entry's cursor sits at the end of the folder text and the key
            // entry is exactly 170 px narrower than its frame.
            return picker->path_entry->cursorPosition() == picker->get_folder().size() &&
                   api_key->api_entry->width() == api_key->api_frame->width() - 170;
        });
    // Maps a point in a child widget to panel_window coordinates, which are the picture's pixel
    // coordinates because the whole panel_window is grabbed.
    const auto at = [&](QWidget* w, QPoint p) { return w->mapTo(&panel_window, p); };
    expect_color(panel_shot, at(settings, QPoint(settings->width() / 2, 8)), theme::BG_SURFACE,
                 "settings panel");
    expect_color(panel_shot, at(settings->create_button->button, QPoint(24, 36)), theme::ACCENT,
                 "enabled create button");
    expect_color(panel_shot, at(settings->ai_provider->dropdown, QPoint(6, 20)), theme::BG_ELEVATED,
                 "provider dropdown");
    expect_color(panel_shot,
                 at(settings->aspect_ratio->button_for(QStringLiteral("16:9")), QPoint(14, 17)),
                 theme::ACCENT, "selected image size");
    expect_color(panel_shot,
                 at(settings->aspect_ratio->button_for(QStringLiteral("9:16")), QPoint(14, 17)),
                 theme::BG_ELEVATED, "image size not selected");
    expect_color(panel_shot, at(settings->variations->button_for(1), QPoint(14, 17)), theme::ACCENT,
                 "selected variations");
    expect_color(panel_shot, at(settings->project_name->entry, QPoint(4, 17)), theme::BG_INPUT,
                 "project name entry");
    // x = 0 is the entry's left edge, so the border colour is expected there, not the fill.
    expect_color(panel_shot, at(api_key->api_entry, QPoint(0, 20)), theme::BORDER,
                 "API key entry border");

    // The create button's other looks, on the same panel (not saved as pictures).
    const auto grab_now = [&] {
        QCoreApplication::processEvents();
        return panel_window.screen()->grabWindow(panel_window.winId()).toImage();
    };
    orvanta::ui::CreateButtonSection* create = settings->create_button;
    create->set_generating();
    // 3 of 8 images done is 3 / 8 = 0.375, the same fraction passed to the animation.
    create->set_generating_progress(3, 8);
    create->animate_progress_to(0.375, 1, 0);
    settings->set_status(QStringLiteral("Generating images..."));
    const QImage busy_shot = grab_now();
    expect_color(busy_shot, at(create->button, QPoint(24, 36)), theme::ACCENT_DISABLED,
                 "disabled create button");
    expect_color(busy_shot, at(create->progress_fill, QPoint(30, 11)), theme::PROGRESS_FILL_COLOR,
                 "progress fill");
    // Closed before the event loop starts, so only the main window remains for the close test
    // below.
    panel_window.close();

    // A close request as the window manager delivers it (the title bar's close button) reaches
    // the native window; the program must destroy its window and leave the event loop.
    QTimer::singleShot(0, &window, [&window] {
        QCloseEvent close;
        QCoreApplication::sendEvent(window.windowHandle(), &close);
    });
    // If the loop is still running after 10 s, the failure is counted and the loop is forced to
    // end with code 3.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        std::fprintf(stderr, "FAIL: the event loop did not end after the window was closed\n");
        ++failures;
        QCoreApplication::exit(3);
    });
    guard.start(10000);
    const int rc = app.run();
    // Passes only if run returned 0 and the window object was destroyed.
    if (rc != 0 || !app.window.isNull()) {
        std::fprintf(stderr, "FAIL: run returned %d, window %s\n", rc,
                     app.window.isNull() ? "destroyed" : "still alive");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
