#include "ui/components/settings_panel.h"

#include <algorithm>
#include <vector>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "core/catalogue/ai_providers.h"
#include "platform/dialogs.h"
#include "platform/folder_opener.h"
#include "ui/components/ai_model.h"
#include "ui/components/ai_provider.h"
#include "ui/components/api_key.h"
#include "ui/components/aspect_ratio.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/gallery_section.h"
#include "ui/components/image_gallery.h"
#include "ui/components/project_name.h"
#include "ui/components/section_frame.h"
#include "ui/components/style.h"
#include "ui/components/variations.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

// The panel's 1 px border lies inside its contents margins; paddings count from its outer edge.
constexpr int PANEL_BORDER = 1;
// Room between a scroll bar beside the form and the panel's border.
constexpr int SCROLL_BAR_EDGE_GAP = 5;
// Right margin of the form and of the footer: the rest of the panel's padding.
constexpr int FORM_RIGHT_MARGIN = theme::PANEL_PADDING - PANEL_BORDER - SCROLL_BAR_EDGE_GAP;

// The service's models as the menu lists them: the name is the value, the label the text.
QList<DropdownSection::Entry> model_entries(const std::string& provider) {
    QList<DropdownSection::Entry> entries;
    for (const CatalogueModel& model : catalogue_models(provider)) {
        entries.append(
            {QString::fromStdString(model.name), QString::fromStdString(model_menu_label(model))});
    }
    return entries;
}

QFrame* transparent_frame(QWidget* parent, const QString& name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(frame_style(name, {}));
    return frame;
}

}  // namespace

SettingsPanel::SettingsPanel(QWidget* parent, SettingsPanelCallbacks callbacks,
                             std::shared_ptr<platform::FileDialogs> dialogs,
                             std::shared_ptr<platform::FolderOpener> opener)
    : QFrame(parent) {
    setObjectName(QStringLiteral("settings_panel"));
    setStyleSheet(frame_style(objectName(), {theme::BG_SURFACE, theme::CORNER_RADIUS_XL,
                                             PANEL_BORDER, theme::BORDER_SUBTLE}));

    // A narrow right margin here: the form's scroll area reaches into the right padding, so
    // that a scroll bar, when the panel is too short, sits in the padding beside the controls.
    // The form and the footer keep the rest of the padding inside themselves.
    auto* grid = new QGridLayout(this);
    _grid = grid;
    grid->setContentsMargins(theme::PANEL_PADDING - PANEL_BORDER,
                             theme::PANEL_PADDING - PANEL_BORDER, SCROLL_BAR_EDGE_GAP,
                             theme::ACTION_FOOTER_BOTTOM_PAD - PANEL_BORDER);
    grid->setHorizontalSpacing(0);
    // The gap below the form and the one above the footer meet between the two rows.
    grid->setVerticalSpacing(theme::SETTINGS_ROW_GAP + theme::ACTION_FOOTER_GAP);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 0);

    form_scroll = new QScrollArea(this);
    form_scroll->setObjectName(QStringLiteral("settings_form_scroll"));
    form_scroll->setStyleSheet(scroll_area_style(form_scroll->objectName()));
    form_scroll->setFrameShape(QFrame::NoFrame);
    form_scroll->setWidgetResizable(true);
    form_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    form_scroll->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(form_scroll, 0, 0);

    form = transparent_frame(form_scroll, QStringLiteral("settings_form"));
    form_scroll->setWidget(form);
    auto* form_grid = new QGridLayout(form);
    form_grid->setContentsMargins(0, 0, FORM_RIGHT_MARGIN, 0);
    // A scroll bar takes its width out of the form's right margin, so the controls keep their
    // place and stay flush with the create button.
    QScrollBar* bar = form_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, form, [form_grid, bar](int, int max) {
        const int bar_width = max > 0 ? bar->sizeHint().width() : 0;
        form_grid->setContentsMargins(0, 0, FORM_RIGHT_MARGIN - bar_width, 0);
    });
    form_grid->setHorizontalSpacing(theme::PAIR_COLUMN_GAP);
    form_grid->setVerticalSpacing(theme::SETTINGS_ROW_GAP);
    form_grid->setColumnStretch(0, 1);
    form_grid->setColumnStretch(1, 1);

    // Created in reading order, which is also the order Tab walks through the form.
    ai_provider = new AiProviderSection(form, std::move(callbacks.on_ai_provider_change));
    ai_model = new AiModelSection(form, to_string_list(get_models_for_provider(DEFAULT_PROVIDER)),
                                  std::move(callbacks.on_ai_model_change),
                                  std::move(callbacks.on_refresh_models));
    style = new StyleSection(form, std::move(callbacks.on_style_change),
                             std::move(callbacks.on_references));
    project_name = new ProjectNameSection(form, std::move(callbacks.on_project_name_change));
    aspect_ratio = new AspectRatioSection(form, std::move(callbacks.on_aspect_ratio_change));
    variations = new VariationsSection(form, std::move(callbacks.on_variations_change),
                                       std::move(callbacks.on_image_options));
    folder_picker = new FolderPickerSection(form, std::move(callbacks.on_output_folder_change),
                                            std::move(dialogs), std::move(opener));
    api_key = new ApiKeySection(form, std::move(callbacks.on_save_api_key),
                                std::move(callbacks.on_api_key_change));

    // Stretched east-west; at the top of their row, so the titles of a pair line up when one
    // control is lower than the other.
    form_grid->addWidget(ai_provider, 0, 0, Qt::AlignTop);
    form_grid->addWidget(ai_model, 0, 1, Qt::AlignTop);
    form_grid->addWidget(style, 1, 0, Qt::AlignTop);
    form_grid->addWidget(project_name, 1, 1, Qt::AlignTop);
    form_grid->addWidget(aspect_ratio, 2, 0, Qt::AlignTop);
    form_grid->addWidget(variations, 2, 1, Qt::AlignTop);
    form_grid->addWidget(folder_picker, 3, 0, 1, 2, Qt::AlignTop);
    form_grid->addWidget(api_key, 4, 0, 1, 2, Qt::AlignTop);
    // The sections keep their natural heights at the top; spare height goes to the gallery
    // when it is shown and stays empty when it is not.
    gallery_section = new GallerySection(form);
    gallery_section->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    gallery_section->hide();
    form_grid->addWidget(gallery_section, 5, 0, 1, 2);
    form_grid->setRowStretch(5, 1);
    _form_grid = form_grid;
    form_scroll->viewport()->installEventFilter(this);

    action_footer = transparent_frame(this, QStringLiteral("action_footer"));
    grid->addWidget(action_footer, 1, 0);
    auto* footer_grid = new QGridLayout(action_footer);
    footer_grid->setContentsMargins(0, 0, FORM_RIGHT_MARGIN, 0);
    footer_grid->setColumnStretch(0, 1);
    create_button = new CreateButtonSection(action_footer, std::move(callbacks.on_create_pack));
    footer_grid->addWidget(create_button, 0, 0);

    // Spelled out so the order holds whatever else is created around the panel.
    std::vector<QWidget*> chain{ai_provider->dropdown,    ai_model->dropdown,
                                ai_model->refresh_button, style->dropdown,
                                style->references_button, project_name->entry};
    for (const RatioOption& option : RATIOS) {
        chain.push_back(aspect_ratio->button_for(QString::fromLatin1(option.value)));
    }
    for (const VariationOption& option : VARIATIONS) {
        chain.push_back(variations->button_for(option.value));
    }
    chain.push_back(variations->image_options_button);
    chain.insert(
        chain.end(),
        {folder_picker->path_entry, folder_picker->browse_button, folder_picker->open_button,
         folder_picker->retry_button, folder_picker->preview_button, api_key->api_entry,
         api_key->save_button, gallery_section->gallery, create_button->button});
    for (std::size_t i = 1; i < chain.size(); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
}

void SettingsPanel::set_gallery_model(QAbstractItemModel* model) {
    if (_gallery_model != nullptr) {
        disconnect(_gallery_model, nullptr, this, nullptr);
    }
    _gallery_model = model;
    gallery_section->set_model(model);
    if (model != nullptr) {
        connect(model, &QAbstractItemModel::modelReset, this,
                [this] { _update_preview_available(); });
    }
    _update_preview_available();
}

bool SettingsPanel::gallery_shown() const {
    return !gallery_section->isHidden();
}

bool SettingsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_scroll->viewport() && event->type() == QEvent::Resize) {
        _fit_gallery();
        if (_on_form_room) {
            _on_form_room();
        }
    }
    return QFrame::eventFilter(watched, event);
}

void SettingsPanel::set_form_room_callback(std::function<void()> callback) {
    _on_form_room = std::move(callback);
}

int SettingsPanel::_row_gap() const {
    return _compact ? theme::COMPACT_SETTINGS_ROW_GAP : theme::SETTINGS_ROW_GAP;
}

void SettingsPanel::set_compact(bool compact) {
    if (compact == _compact) {
        return;
    }
    _compact = compact;
    _form_grid->setVerticalSpacing(_row_gap());
    _grid->setVerticalSpacing(_row_gap() + theme::ACTION_FOOTER_GAP);
    set_label_gaps(form, compact ? theme::COMPACT_SECTION_LABEL_GAP : theme::SECTION_LABEL_GAP);
}

int SettingsPanel::form_room() const {
    // The sections above the gallery keep their natural heights whether it is shown or not
    // (it asks for no height of its own, only the row gap above it).
    int sections = _form_grid->sizeHint().height();
    if (gallery_shown()) {
        sections -= _row_gap();
    }
    return form_scroll->viewport()->height() - sections;
}

void SettingsPanel::_fit_gallery() {
    // The room the gallery would have is what the sections leave, less one row gap.
    const int room = form_room() - _row_gap();
    const bool fits = room >= GallerySection::one_row_height();
    if (fits != gallery_shown()) {
        gallery_section->setVisible(fits);
    }
    folder_picker->show_preview_button(!fits);
}

void SettingsPanel::_update_preview_available() {
    folder_picker->set_preview_available(_gallery_model != nullptr &&
                                         _gallery_model->rowCount() > 0);
}

void SettingsPanel::set_status(const QString& message) {
    create_button->set_status(message);
}

void SettingsPanel::update_models_for_provider(const QString& provider, const QString& selected) {
    ai_model->set_model_entries(model_entries(provider.toStdString()), selected);
}

void SettingsPanel::refill_models_keeping(const QString& provider, const QString& selected) {
    QList<DropdownSection::Entry> entries = model_entries(provider.toStdString());
    const bool listed =
        std::any_of(entries.begin(), entries.end(),
                    [&](const DropdownSection::Entry& entry) { return entry.value == selected; });
    if (!listed && !selected.isEmpty()) {
        entries.append({selected, selected + QString::fromUtf8(NOT_OFFERED_MARK)});
    }
    ai_model->set_model_entries(entries, selected);
}

}  // namespace orvanta::ui
