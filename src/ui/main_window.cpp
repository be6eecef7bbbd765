#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QTimer>

#include "theme.h"
#include "ui/body_columns.h"
#include "ui/branding.h"
#include "ui/components/header.h"
#include "ui/style_sheets.h"

namespace orvanta::ui {

namespace {

constexpr int BODY_REPOLL_MS = 10;

QFrame* transparent_frame(QWidget* parent, const QString& name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(frame_style(name, {}));
    return frame;
}

}  // namespace

MainWindow::MainWindow() {
    _configure_window();
    _build_layout();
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

    _body_repoll = new QTimer(this);
    _body_repoll->setObjectName(QStringLiteral("body_column_repoll"));
    _body_repoll->setSingleShot(true);
    _body_repoll->setInterval(BODY_REPOLL_MS);
    connect(_body_repoll, &QTimer::timeout, this, [this] { _sync_body_columns(); });

    body->installEventFilter(this);
    installEventFilter(this);
    QTimer::singleShot(0, this, [this] { _sync_body_columns(); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        _sync_body_columns(watched);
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

void MainWindow::closeEvent(QCloseEvent* event) {
    _on_close();
    event->accept();
}

void MainWindow::_on_close() {
    // Steps that must run before the window goes belong here, ahead of the destruction that
    // the accepted close triggers (WA_DeleteOnClose).
}

}  // namespace orvanta::ui
