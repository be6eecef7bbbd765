#pragma once

#include <filesystem>

#include <QString>
#include <QStringView>

class QWidget;

namespace orvanta::ui {

// Gives a window or dialog the application icon from assets/logo.ico. Only Windows uses a
// per-window .ico; elsewhere this does nothing. Never fails: a missing or rejected file
// leaves the default icon.
void apply_window_icon(QWidget* window);

namespace detail {

// The same rule with its inputs spelled out: the platform identifier (the icon is applied
// only when it begins with "win") and where the icon file would be.
void apply_window_icon_for(QWidget* window, QStringView platform,
                           const std::filesystem::path& icon_file);

// The icon path remembered once found, or empty.
QString cached_icon_path();
void forget_icon_path();

}  // namespace detail

}  // namespace orvanta::ui
