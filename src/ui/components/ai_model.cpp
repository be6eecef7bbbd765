#include "ui/components/ai_model.h"

namespace orvanta::ui {

AiModelSection::AiModelSection(QWidget* parent, const QStringList& models, ChangeCallback on_change)
    : DropdownSection(parent, QStringLiteral("ai_model"), QStringLiteral("Model"),
                      models.isEmpty() ? QStringList{NO_MODEL_ENTRY} : models,
                      std::move(on_change)) {}

void AiModelSection::set_models(const QStringList& models, const QString& selected) {
    if (models.isEmpty()) {
        return;
    }
    _set_entries(models, models.contains(selected) ? selected : models.first());
}

}  // namespace orvanta::ui
