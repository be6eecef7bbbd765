#pragma once

#include <functional>

#include "ui/components/dropdown_section.h"

class QPushButton;

namespace orvanta::ui {

// The entry a model dropdown shows while it has no models.
inline const QString NO_MODEL_ENTRY = QStringLiteral("\u2014");
// The refresh button's accessible name and tooltip.
inline const QString REFRESH_MODELS_TEXT = QStringLiteral("Fetch the service's current model list");

// "Model": the models of the chosen service; the first one at first. Right of the dropdown, a
// small button asks for the service's current list.
class AiModelSection : public DropdownSection {
    Q_OBJECT
  public:
    using RefreshCallback = std::function<void()>;

    // Without models the dropdown holds the single entry "—".
    explicit AiModelSection(QWidget* parent, const QStringList& models = {},
                            ChangeCallback on_change = {}, RefreshCallback on_refresh = {});

    // Makes `models` the entries and selects `selected` when it is one of them, else the first
    // model. An empty list changes nothing. No callback.
    void set_models(const QStringList& models, const QString& selected = {});
    // The same with entries whose shown text may carry a mark beside the model's name; the
    // names are what is selected and reported.
    void set_model_entries(const QList<Entry>& models, const QString& selected = {});

    // Disabled while a list is being fetched.
    void set_refreshing(bool refreshing);

    QPushButton* refresh_button = nullptr;
};

}  // namespace orvanta::ui
