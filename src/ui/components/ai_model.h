#pragma once

#include "ui/components/dropdown_section.h"

namespace orvanta::ui {

// The entry a model dropdown shows while it has no models.
inline const QString NO_MODEL_ENTRY = QStringLiteral("\u2014");

// "Model": the models of the chosen service; the first one at first.
class AiModelSection : public DropdownSection {
    Q_OBJECT
  public:
    // Without models the dropdown holds the single entry "—".
    explicit AiModelSection(QWidget* parent, const QStringList& models = {},
                            ChangeCallback on_change = {});

    // Makes `models` the entries and selects `selected` when it is one of them, else the first
    // model. An empty list changes nothing. No callback.
    void set_models(const QStringList& models, const QString& selected = {});
};

}  // namespace orvanta::ui
