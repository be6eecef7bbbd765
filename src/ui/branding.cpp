/*
 * Sets the application and window icon from an .ico file on Windows only, keeping the found path
 * in a file-level string so later windows skip the file check.
 */
#include "ui/branding.h"

#include <system_error>

#include <QApplication>
#include <QIcon>
#include <QWidget>

#include "ui/resources.h"

namespace orvanta::ui {

namespace {

// Found once, reused after; a miss is not remembered, so an icon that appears later is found.
QString _ICON_PATH;

QStringView platform_id() {
#ifdef Q_OS_WIN
    return u"win32";
#elif defined(Q_OS_MACOS)
    return u"darwin";
#else
    return u"linux";
#endif
}

}  // namespace

namespace detail {

void apply_window_icon_for(QWidget* window, QStringView platform,
                           const std::filesystem::path& icon_file) {
    if (!platform.startsWith(u"win")) {
        return;
    }
    // Only an empty cache triggers a lookup; once set, later calls use the stored path even when
    // icon_file differs.
    if (_ICON_PATH.isEmpty()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(icon_file, ec)) {
            _ICON_PATH = QString::fromStdU16String(icon_file.u16string());
        }
    }
    if (_ICON_PATH.isEmpty()) {
        return;
    }
    const QIcon icon(_ICON_PATH);
    // A file Qt cannot load leaves both icons unchanged, while its path stays cached.
    if (icon.isNull()) {
        return;
    }
    QApplication::setWindowIcon(icon);
    // The application icon is set even without a window.
    if (window != nullptr) {
        window->setWindowIcon(icon);
    }
}

QString cached_icon_path() {
    return _ICON_PATH;
}

void forget_icon_path() {
    _ICON_PATH.clear();
}

}  // namespace detail

void apply_window_icon(QWidget* window) {
    if (!platform_id().startsWith(u"win")) {
        return;
    }
    detail::apply_window_icon_for(window, platform_id(), asset_path("assets/logo.ico"));
}

}  // namespace orvanta::ui
