#include "ui/components/project_name.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include "ui/components/section_frame.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

ProjectNameSection::ProjectNameSection(QWidget* parent, ChangeCallback on_change)
    : QFrame(parent), _on_change(std::move(on_change)) {
    const SectionFrame frame =
        build_section_frame(this, QStringLiteral("project_name"), QStringLiteral("Project Name"));
    label = frame.label;

    entry = new QLineEdit(this);
    entry->setObjectName(QStringLiteral("project_name_entry"));
    entry->setFont(make_font(theme::FONT_BODY));
    entry->setFixedHeight(theme::PROJECT_NAME_HEIGHT);
    entry->setStyleSheet(text_entry_style(entry->objectName()));
    entry->setPlaceholderText(QStringLiteral("My YouTube Video"));
    entry->installEventFilter(this);
    place_section_control(frame, entry);
}

QString ProjectNameSection::get_project_name() const {
    // QChar::isSpace is Unicode's White_Space set, the same rule the core trims by.
    return entry->text().trimmed();
}

void ProjectNameSection::set_project_name(const QString& name) {
    // setText rather than editing: the loaded name is where the field's undo history starts.
    entry->setText(name);
}

bool ProjectNameSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == entry &&
        (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut)) {
        // A key changes the text on its press, so on its release the text is already the new
        // one.
        _notify_change();
    }
    return QFrame::eventFilter(watched, event);
}

void ProjectNameSection::_notify_change() {
    if (_on_change) {
        _on_change(get_project_name());
    }
}

}  // namespace orvanta::ui
