// Shows the main window, and the create button and folder sections on a panel, on a real X
// server and saves both as pictures in the folder given as the only argument. Fails when the
// window's surfaces do not carry the theme's colours.

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app.h"
#include "platform/dialogs.h"
#include "platform/folder_opener.h"
#include "theme.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/header.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"

namespace theme = orvanta::theme;

namespace {

class NoDialogs : public orvanta::platform::FileDialogs {
  public:
    QString choose_folder(QWidget*, const QString&) override { return {}; }
    QString choose_open_file(QWidget*, const QString&, const QString&) override { return {}; }
};

class EveryFolderExists : public orvanta::platform::FolderOpener {
  public:
    bool is_existing_folder(const QString&) const override { return true; }
    void open_folder(const QString&) override {}
};

int failures = 0;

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
    if (!QTest::qWaitForWindowExposed(window) || !QTest::qWaitFor(settled)) {
        std::fprintf(stderr, "FAIL: %s never settled on screen\n", qPrintable(file));
        ++failures;
    }
    QCoreApplication::processEvents();
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    if (!shot.save(file)) {
        std::fprintf(stderr, "FAIL: cannot save %s\n", qPrintable(file));
        ++failures;
    }
    std::printf("saved %s (%dx%d)\n", qPrintable(file), shot.width(), shot.height());
    return shot.toImage();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The application object exactly as the program builds it.
    orvanta::OrvantaApp app(argc, argv);
    QDir().mkpath(out);

    orvanta::ui::MainWindow& window = *app.window;
    window.resize(1400, 860);
    const QImage main_shot = shoot(&window, out + QStringLiteral("/main_window.png"),
                                   [&] { return window.body_layout->columnMinimumWidth(0) > 0; });
    expect_color(main_shot, {6, 6}, theme::BG_DARK, "window background");
    expect_color(main_shot, window.left_panel->mapTo(&window, window.left_panel->rect().center()),
                 theme::BG_SURFACE, "left panel");
    expect_color(main_shot, window.header->logo->mapTo(&window, QPoint(3, 40)), theme::BG_ELEVATED,
                 "logo tile");

    // The sections this window will hold on its right, drawn on a settings-like panel.
    QWidget panel_window;
    panel_window.setObjectName(QStringLiteral("panel_window"));
    panel_window.setStyleSheet(
        QStringLiteral("#panel_window { background: %1; }").arg(QLatin1String(theme::BG_DARK)));
    auto* outer = new QGridLayout(&panel_window);
    outer->setContentsMargins(theme::PADDING_X, theme::PADDING_Y, theme::PADDING_X,
                              theme::PADDING_Y);
    auto* panel = new QFrame(&panel_window);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setStyleSheet(orvanta::ui::frame_style(
        panel->objectName(),
        {theme::BG_SURFACE, theme::CORNER_RADIUS_XL, 1, theme::BORDER_SUBTLE}));
    outer->addWidget(panel);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(theme::PANEL_PADDING, theme::PANEL_PADDING, theme::PANEL_PADDING,
                             theme::PANEL_PADDING);
    grid->setVerticalSpacing(24);
    auto* picker = new orvanta::ui::FolderPickerSection(panel, {}, std::make_shared<NoDialogs>(),
                                                        std::make_shared<EveryFolderExists>());
    picker->set_folder(QStringLiteral("/home/someone/Pictures/Orvanta/Projects/Autumn Catalogue"),
                       false);
    picker->set_latest_pack(QStringLiteral("/home/someone/Pictures/Pack_2024-10-01_12-00-00"));
    grid->addWidget(picker, 0, 0);

    auto* idle = new orvanta::ui::CreateButtonSection(panel);
    idle->set_enabled(true);
    idle->set_status(QStringLiteral("Ready to generate"));
    grid->addWidget(idle, 1, 0);

    auto* busy = new orvanta::ui::CreateButtonSection(panel);
    busy->set_generating();
    busy->set_generating_progress(3, 8);
    busy->animate_progress_to(0.375, 1, 0);
    busy->set_status(QStringLiteral("Generating images..."));
    grid->addWidget(busy, 2, 0);

    auto* failed = new orvanta::ui::CreateButtonSection(panel);
    failed->set_completed();
    failed->animate_progress_to(1.0, 1, 0);
    failed->set_status(QString::fromUtf8("❌ Invalid API Key"));
    grid->addWidget(failed, 3, 0);

    panel_window.resize(720, 640);
    const QImage panel_shot =
        shoot(&panel_window, out + QStringLiteral("/settings_sections.png"),
              [&] { return picker->path_entry->cursorPosition() == picker->get_folder().size(); });
    expect_color(panel_shot, idle->button->mapTo(&panel_window, QPoint(24, 36)), theme::ACCENT,
                 "enabled create button");
    expect_color(panel_shot, busy->button->mapTo(&panel_window, QPoint(24, 36)),
                 theme::ACCENT_DISABLED, "disabled create button");
    expect_color(panel_shot, busy->progress_fill->mapTo(&panel_window, QPoint(30, 11)),
                 theme::PROGRESS_FILL_COLOR, "progress fill");
    panel_window.close();

    // A close request as the window manager delivers it (the title bar's close button) reaches
    // the native window; the program must destroy its window and leave the event loop.
    QTimer::singleShot(0, &window, [&window] {
        QCloseEvent close;
        QCoreApplication::sendEvent(window.windowHandle(), &close);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        std::fprintf(stderr, "FAIL: the event loop did not end after the window was closed\n");
        ++failures;
        QCoreApplication::exit(3);
    });
    guard.start(10000);
    const int rc = app.run();
    if (rc != 0 || !app.window.isNull()) {
        std::fprintf(stderr, "FAIL: run returned %d, window %s\n", rc,
                     app.window.isNull() ? "destroyed" : "still alive");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
