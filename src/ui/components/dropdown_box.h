#pragma once

#include <QComboBox>
#include <QString>

namespace orvanta::ui {

// A dropdown in the window's look: the elevated fill with rounded corners, the body font, the
// controls' height, and a chevron of its own at the right end (the platform style's arrow
// button would put a square block over the rounded end). Named `object_name`.
QComboBox* new_dropdown_box(QWidget* parent, const QString& object_name);

}  // namespace orvanta::ui
