#include "ui/status_helpers.h"

#include <initializer_list>

#include "ui/theme.h"

namespace orvanta::ui {

namespace {

bool contains_any(const QString& text, std::initializer_list<const char*> needles) {
    for (const char* needle : needles) {
        if (text.contains(QString::fromUtf8(needle))) {
            return true;
        }
    }
    return false;
}

}  // namespace

const char* status_dot_color(const QString& message) {
    // The emoji cues are tested on the message as it stands, the words on its lower-cased form.
    const QString lowered = message.toLower();

    if (message.contains(QString::fromUtf8("❌")) || lowered.contains(u"authentication failed")) {
        return theme::STATUS_DOT_WAITING;
    }
    if (contains_any(lowered, {"failed image", "completed with"})) {
        return theme::STATUS_DOT_WAITING;
    }
    if (contains_any(lowered, {"error", "invalid", "missing", "not implemented"})) {
        return theme::STATUS_DOT_WAITING;
    }
    // A model list or credit that could not be had, a chosen model the service dropped, and a
    // batch the user chose not to start.
    if (contains_any(lowered, {"could not be fetched", "was refused", "was not usable",
                               "needs an api key", "no longer offered", "not started"})) {
        return theme::STATUS_DOT_WAITING;
    }
    if (contains_any(lowered, {"waiting", "please paste"})) {
        return theme::STATUS_DOT_WAITING;
    }
    if (message.contains(QString::fromUtf8("✅")) || lowered.contains(u"successfully")) {
        return theme::STATUS_DOT_ACTIVE;
    }
    if (lowered.trimmed() == u"completed." || lowered == u"completed") {
        return theme::STATUS_DOT_ACTIVE;
    }
    if (lowered.contains(u"ready to generate")) {
        return theme::STATUS_DOT_ACTIVE;
    }
    if (contains_any(lowered, {"generating", "preparing", "connecting", "downloading", "saving",
                               "fetching", "prompt"})) {
        return theme::STATUS_DOT_INFO;
    }
    if (lowered.contains(u"output folder")) {
        return theme::STATUS_DOT_INFO;
    }
    return theme::STATUS_DOT_READY;
}

}  // namespace orvanta::ui
