#pragma once

#include <QString>

namespace orvanta::ui {

// Colour of the status line's dot for a message, picked from the words of the message:
// warnings and errors, success and readiness, work in progress, or neutral.
const char* status_dot_color(const QString& message);

}  // namespace orvanta::ui
