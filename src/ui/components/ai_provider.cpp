/*
 * Builds the provider dropdown from the catalogue's options and then shows the default provider.
 * set_selected moves the shown entry only when the named provider is one of the entries.
 */
#include "ui/components/ai_provider.h"

#include "core/catalogue/ai_providers.h"

namespace orvanta::ui {

AiProviderSection::AiProviderSection(QWidget* parent, ChangeCallback on_change)
    : DropdownSection(parent, QStringLiteral("ai_provider"), QStringLiteral("AI Provider"),
                      to_string_list(PROVIDER_OPTIONS), std::move(on_change)) {
    // Replaces the first-entry choice the base constructor made, without calling the callback.
    _show(QString::fromStdString(DEFAULT_PROVIDER));
}

void AiProviderSection::set_selected(const QString& provider) {
    if (_has_entry(provider)) {
        _show(provider);
    }
}

}  // namespace orvanta::ui
