#include "ui/components/ai_model.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QPushButton>

#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

// Room between the dropdown and the refresh button; the button is square, as tall as the
// dropdown, and its width comes out of the dropdown's, so the section keeps its size.
constexpr int REFRESH_BUTTON_GAP = 6;
const QString REFRESH_GLYPH = QStringLiteral("\u21BB");

}  // namespace

AiModelSection::AiModelSection(QWidget* parent, const QStringList& models, ChangeCallback on_change,
                               RefreshCallback on_refresh)
    : DropdownSection(parent, QStringLiteral("ai_model"), QStringLiteral("Model"),
                      models.isEmpty() ? QStringList{NO_MODEL_ENTRY} : models,
                      std::move(on_change)) {
    refresh_button = new QPushButton(REFRESH_GLYPH, this);
    refresh_button->setObjectName(QStringLiteral("ai_model_refresh_button"));
    refresh_button->setAccessibleName(REFRESH_MODELS_TEXT);
    refresh_button->setToolTip(REFRESH_MODELS_TEXT);
    refresh_button->setFont(make_font(theme::FONT_BODY));
    refresh_button->setFixedSize(theme::CONTROL_HEIGHT, theme::CONTROL_HEIGHT);
    refresh_button->setCursor(Qt::PointingHandCursor);
    refresh_button->setStyleSheet(
        button_style(refresh_button->objectName(),
                     {theme::BG_ELEVATED, theme::HOVER_ELEVATED, theme::TEXT_PRIMARY, theme::BORDER,
                      1, theme::CORNER_RADIUS_BUTTON, theme::TEXT_MUTED}) +
        QLatin1Char(' ') + button_focus_style(refresh_button->objectName()));

    // The dropdown sits in column 0 of the section's control row; the button joins it in a
    // column of its own that does not stretch.
    auto* grid = qobject_cast<QGridLayout*>(layout());
    int row = 0;
    int column = 0;
    int row_span = 0;
    int column_span = 0;
    grid->getItemPosition(grid->indexOf(dropdown), &row, &column, &row_span, &column_span);
    grid->setHorizontalSpacing(REFRESH_BUTTON_GAP);
    grid->addWidget(refresh_button, row, column + 1);
    grid->setColumnStretch(column + 1, 0);
    setTabOrder(dropdown, refresh_button);

    if (on_refresh) {
        connect(refresh_button, &QPushButton::clicked, this,
                [on_refresh = std::move(on_refresh)] { on_refresh(); });
    }
}

void AiModelSection::set_models(const QStringList& models, const QString& selected) {
    QList<Entry> entries;
    entries.reserve(models.size());
    for (const QString& model : models) {
        entries.append({model, model});
    }
    set_model_entries(entries, selected);
}

void AiModelSection::set_model_entries(const QList<Entry>& models, const QString& selected) {
    if (models.isEmpty()) {
        return;
    }
    const bool listed = std::any_of(models.begin(), models.end(),
                                    [&](const Entry& entry) { return entry.value == selected; });
    _set_entries(models, listed ? selected : models.first().value);
}

void AiModelSection::set_refreshing(bool refreshing) {
    refresh_button->setEnabled(!refreshing);
}

}  // namespace orvanta::ui
