// The settings panel: callbacks fired at construction, routing of every callback, the
// forwarded operations, the form's layout, the pinned footer and the keyboard order.

#include <functional>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include "platform/dialogs.h"
#include "platform/folder_opener.h"
#include "ui/components/ai_model.h"
#include "ui/components/ai_provider.h"
#include "ui/components/api_key.h"
#include "ui/components/aspect_ratio.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/project_name.h"
#include "ui/components/settings_panel.h"
#include "ui/components/style.h"
#include "ui/components/variations.h"
#include "ui/status_helpers.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

using namespace orvanta::ui;
namespace theme = orvanta::theme;

namespace {

// Feeds the panel a scripted folder choice: choose_folder returns whatever answer holds at that
// moment, and choose_open_file always returns an empty string.
class ScriptedDialogs : public orvanta::platform::FileDialogs {
  public:
    // Set by a test row before it clicks Browse; it starts empty, so an unscripted Browse gets an
    // empty answer.
    QString answer;
    QString choose_folder(QWidget*, const QString&) override { return answer; }
    QString choose_open_file(QWidget*, const QString&, const QString&) override { return {}; }
};

// Folder opener that reports every path as missing and does nothing when asked to open a folder or
// file, so no test reaches the real file manager.
class NoFolders : public orvanta::platform::FolderOpener {
  public:
    bool is_existing_folder(const QString&) const override { return false; }
    void open_folder(const QString&) override {}
    void open_file(const QString&) override {}
};

// Collects the combo box's item texts in index order, so that QCOMPARE on the result also checks
// the order; an empty box gives an empty list.
QStringList entries_of(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) {
        out << box->itemText(i);
    }
    return out;
}

// The OpenRouter model list in dropdown order. It is the panel's starting list and the fallback
// for any provider name that is not recognised; "Recraft V4.1" is last, which the End-key row
// relies on.
const QStringList OPENROUTER_MODELS{"FLUX Dev", "FLUX Schnell",       "Recraft V3",  "GPT Image",
                                    "SDXL",     "Gemini 3 Pro Image", "Recraft V4.1"};

// Geometry of a widget in the panel's coordinates.
QRect in_panel(QWidget* w, QWidget* panel) {
    // mapTo needs panel to be an ancestor of w; the widget's origin is mapped and its own size is
    // kept, so QRect::right() and bottom() stay inclusive.
    return QRect(w->mapTo(panel, QPoint(0, 0)), w->size());
}

}  // namespace

// Qt Test runs each private slot as a test, with init before it and cleanup after it. A slot
// ending in _data supplies the rows that its namesake reads with QFETCH.
class SettingsPanelTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs once before the first test, ahead of any panel being built.
    void initTestCase() { install_font_substitutes(); }
    void init();
    void cleanup();

    void construction_reports_image_size_then_variations_only();
    void starts_with_the_initial_choices();
    void every_callback_reaches_its_parameter_data();
    void every_callback_reaches_its_parameter();
    void set_status_shows_text_and_dot_data();
    void set_status_shows_text_and_dot();
    void update_models_for_provider_data();
    void update_models_for_provider();
    void form_layout_pairs_and_spans();
    void footer_stays_pinned_at_the_bottom();
    void short_panel_scrolls_the_form_and_keeps_the_footer();
    void tab_walks_the_form_in_reading_order();
    void labels_are_buddies_of_their_controls();

  private:
    // Parent of the panel: destroying host also destroys the panel, so the test keeps no owning
    // pointer to the panel itself.
    std::unique_ptr<QWidget> host;
    // Non-owning; it is valid only between init and cleanup.
    SettingsPanel* panel = nullptr;
    // Shared with the panel, so setting answer here changes what the panel's Browse button gets
    // back.
    std::shared_ptr<ScriptedDialogs> dialogs;
    // Every callback as "parameter=value", in the order they arrived.
    QStringList calls;
    // What the constructor alone reported, kept apart so that calls starts empty in every test.
    QStringList calls_during_construction;

    // Sizes and shows the host and waits until its window is active, which keyboard focus and Tab
    // navigation depend on.
    void show_panel(QSize size);
};

// Builds a fresh panel before every test, so choices made in one test never leak into the next.
void SettingsPanelTest::init() {
    calls.clear();
    dialogs = std::make_shared<ScriptedDialogs>();
    host = std::make_unique<QWidget>();
    // Factory for QString callbacks: each one records "name=value" into calls. name points at a
    // string literal, so capturing the pointer stays valid.
    const auto text = [this](const char* name) {
        return [this, name](const QString& v) {
            calls << QStringLiteral("%1=%2").arg(QLatin1String(name), v);
        };
    };
    // The callback struct is filled with designated initializers, which C++ requires to follow the
    // members' declaration order; listing them in another order does not compile.
    panel = new SettingsPanel(
        host.get(),
        {
            .on_ai_provider_change = text("on_ai_provider_change"),
            .on_ai_model_change = text("on_ai_model_change"),
            .on_style_change = text("on_style_change"),
            .on_project_name_change = text("on_project_name_change"),
            .on_aspect_ratio_change = text("on_aspect_ratio_change"),
            .on_variations_change =
                [this](int v) { calls << QStringLiteral("on_variations_change=%1").arg(v); },
            .on_output_folder_change = text("on_output_folder_change"),
            .on_api_key_change = text("on_api_key_change"),
            .on_save_api_key = text("on_save_api_key"),
            .on_create_pack = [this] { calls << QStringLiteral("on_create_pack"); },
            .on_refresh_models = [this] { calls << QStringLiteral("on_refresh_models"); },
            .on_image_options = [this] { calls << QStringLiteral("on_image_options"); },
            .on_references = [this] { calls << QStringLiteral("on_references"); },
        },
        dialogs, std::make_shared<NoFolders>());
    // Snapshot first, then clear, so tests that act on the panel see only their own callbacks.
    calls_during_construction = calls;
    calls.clear();
}

void SettingsPanelTest::cleanup() {
    // Deleting the host deletes the panel as its child; panel is reset to null so that no stale
    // pointer survives into the next test.
    host.reset();
    panel = nullptr;
}

void SettingsPanelTest::show_panel(QSize size) {
    // The panel is placed at the host's origin with the host's size, so panel coordinates equal
    // window coordinates and the expected edges, such as 900 - 1, come straight from the size.
    host->resize(size);
    panel->setGeometry(0, 0, size.width(), size.height());
    host->show();
    host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(host.get()));
}

// The constructor reports exactly two defaults, in this order: the image size "16:9", then
// variations 1. No other control reports its starting value.
void SettingsPanelTest::construction_reports_image_size_then_variations_only() {
    QCOMPARE(calls_during_construction,
             (QStringList{"on_aspect_ratio_change=16:9", "on_variations_change=1"}));
    // Showing the panel and its first idle turns report nothing more.
    show_panel({900, 700});
    // Flushes posted and deferred events, so that a report queued during construction or showing
    // would appear in calls.
    QCoreApplication::processEvents();
    QCOMPARE(calls, QStringList{});

    // A panel without callbacks builds as well.
    QWidget other;
    // Built with its parent only, so every callback stays empty; it still starts on "16:9".
    const SettingsPanel quiet(&other);
    QCOMPARE(quiet.aspect_ratio->get_selected(), QStringLiteral("16:9"));
}

void SettingsPanelTest::starts_with_the_initial_choices() {
    QCOMPARE(panel->ai_provider->get_selected(), QStringLiteral("OpenRouter"));
    QCOMPARE(entries_of(panel->ai_model->dropdown), OPENROUTER_MODELS);
    QCOMPARE(panel->ai_model->get_selected(), QStringLiteral("FLUX Dev"));
    QCOMPARE(panel->style->get_selected(), QStringLiteral("None"));
    QCOMPARE(panel->project_name->get_project_name(), QString());
    QCOMPARE(panel->aspect_ratio->get_selected(), QStringLiteral("16:9"));
    QCOMPARE(panel->variations->get_selected(), 1);
    QCOMPARE(panel->folder_picker->get_folder(), QString());
    QCOMPARE(panel->api_key->get_api_key(), QString());
    // Create starts disabled while the status reads "Ready".
    QVERIFY(!panel->create_button->is_enabled());
    QCOMPARE(panel->create_button->status_label->text(), QStringLiteral("Ready"));
}

using PanelAction = std::function<void(SettingsPanel*, ScriptedDialogs*)>;
// Registers the std::function type with Qt's meta-type system, which QTest::addColumn needs before
// it can store it as a column.
Q_DECLARE_METATYPE(PanelAction)

void SettingsPanelTest::every_callback_reaches_its_parameter_data() {
    // Each row holds an action on the panel and the exact list of calls it must produce, in order;
    // an empty list means nothing may be reported.
    QTest::addColumn<PanelAction>("act");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("provider") << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
        p->ai_provider->dropdown->setFocus(Qt::TabFocusReason);
        // From the first provider, OpenRouter, one step down selects "OpenAI".
        QTest::keyClick(p->ai_provider->dropdown, Qt::Key_Down);
    }) << QStringList{"on_ai_provider_change=OpenAI"};
    QTest::newRow("model") << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
        p->ai_model->dropdown->setFocus(Qt::TabFocusReason);
        // End jumps to the last model of OPENROUTER_MODELS, "Recraft V4.1".
        QTest::keyClick(p->ai_model->dropdown, Qt::Key_End);
    }) << QStringList{"on_ai_model_change=Recraft V4.1"};
    QTest::newRow("style") << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
        p->style->dropdown->setFocus(Qt::TabFocusReason);
        QTest::keyClick(p->style->dropdown, Qt::Key_Down);
    }) << QStringList{"on_style_change=Photorealistic"};
    QTest::newRow("project name") << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
        p->project_name->entry->setFocus(Qt::TabFocusReason);
        // Each keystroke reports once and the text is trimmed: " " is reported as the empty
        // string, then " A" as "A".
        QTest::keyClicks(p->project_name->entry, QStringLiteral(" A"));
    }) << QStringList{"on_project_name_change=", "on_project_name_change=A"};
    QTest::newRow("image size") << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
        QTest::mouseClick(p->aspect_ratio->button_for(QStringLiteral("9:16")), Qt::LeftButton);
    }) << QStringList{"on_aspect_ratio_change=9:16"};
    QTest::newRow("variations") << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
        QTest::mouseClick(p->variations->button_for(8), Qt::LeftButton);
    }) << QStringList{"on_variations_change=8"};
    QTest::newRow("output folder") << PanelAction([](SettingsPanel* p, ScriptedDialogs* d) {
        d->answer = QStringLiteral("/data/out");
        QTest::mouseClick(p->folder_picker->browse_button, Qt::LeftButton);
    }) << QStringList{"on_output_folder_change=/data/out"};
    QTest::newRow("api key typed") << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
        p->api_key->api_entry->setFocus(Qt::TabFocusReason);
        // "k" and "k " both trim to "k", and both are reported: a repeated value is not
        // suppressed.
        QTest::keyClicks(p->api_key->api_entry, QStringLiteral("k "));
    }) << QStringList{"on_api_key_change=k", "on_api_key_change=k"};
    QTest::newRow("api key saved") << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
        // Writing the entry directly with setText adds no on_api_key_change here, unlike
        // set_api_key in the setters row; Save reports the trimmed key.
        p->api_key->api_entry->setText(QStringLiteral(" sk-1 "));
        QTest::mouseClick(p->api_key->save_button, Qt::LeftButton);
    }) << QStringList{"on_save_api_key=sk-1"};
    QTest::newRow("create pack, enabled") << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
        p->create_button->set_enabled(true);
        QTest::mouseClick(p->create_button->button, Qt::LeftButton);
    }) << QStringList{"on_create_pack"};
    QTest::newRow("create pack, disabled") << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
        // The button starts disabled, so the click must report nothing.
        QTest::mouseClick(p->create_button->button, Qt::LeftButton);
    }) << QStringList{};
    QTest::newRow("refresh models") << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
        QTest::mouseClick(p->ai_model->refresh_button, Qt::LeftButton);
    }) << QStringList{"on_refresh_models"};
    QTest::newRow("refresh models, while fetching")
        << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
               // While the list is being fetched, the refresh click must not report.
               p->ai_model->set_refreshing(true);
               QTest::mouseClick(p->ai_model->refresh_button, Qt::LeftButton);
           })
        << QStringList{};
    QTest::newRow("image options") << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
        QTest::mouseClick(p->variations->image_options_button, Qt::LeftButton);
    }) << QStringList{"on_image_options"};
    QTest::newRow("image options, from the keyboard")
        << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
               p->variations->image_options_button->setFocus(Qt::TabFocusReason);
               // Space on the focused button activates it like a mouse click.
               QTest::keyClick(p->variations->image_options_button, Qt::Key_Space);
           })
        << QStringList{"on_image_options"};
    // The setters of the controller report nothing, except the API key's.
    QTest::newRow("setters") << PanelAction([](SettingsPanel* p, ScriptedDialogs*) {
        // None of these setters reports a change, including the provider and model updates.
        // set_api_key is the single exception and reports its value once.
        p->ai_provider->set_selected(QStringLiteral("OpenAI"));
        p->update_models_for_provider(QStringLiteral("OpenAI"));
        p->ai_model->set_models({"X", "Y"}, QStringLiteral("Y"));
        p->project_name->set_project_name(QStringLiteral("Saved"));
        p->folder_picker->set_folder(QStringLiteral("/saved"), false);
        p->api_key->set_api_key(QStringLiteral("saved-key"));
    }) << QStringList{"on_api_key_change=saved-key"};
}

// Runs one row: the panel is shown at 900 by 700 and calls is cleared after showing, so only what
// the action itself triggers is compared.
void SettingsPanelTest::every_callback_reaches_its_parameter() {
    QFETCH(PanelAction, act);
    QFETCH(QStringList, expected);
    show_panel({900, 700});
    calls.clear();
    // The raw pointer is used only during the call, while the test still holds the shared_ptr.
    act(panel, dialogs.get());
    QCOMPARE(calls, expected);
}

// Each row pairs a status message with the theme colour its dot must show.
void SettingsPanelTest::set_status_shows_text_and_dot_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("dot");

    QTest::newRow("ready to generate") << "Ready to generate" << theme::STATUS_DOT_ACTIVE;
    QTest::newRow("waiting") << "Waiting for API key" << theme::STATUS_DOT_WAITING;
    QTest::newRow("progress") << "Preparing..." << theme::STATUS_DOT_INFO;
    QTest::newRow("neutral") << "Ready" << theme::STATUS_DOT_READY;
    // The cross mark message is a waiting state, not a neutral one.
    QTest::newRow("invalid key") << QString::fromUtf8("❌ Invalid API Key")
                                 << theme::STATUS_DOT_WAITING;
}

// set_status puts the message into the label unchanged, sets the dot's "dot_color" property, and
// must agree with status_dot_color on the same text. It reports no callback.
void SettingsPanelTest::set_status_shows_text_and_dot() {
    QFETCH(QString, message);
    QFETCH(QString, dot);
    panel->set_status(message);
    QCOMPARE(panel->create_button->status_label->text(), message);
    QCOMPARE(panel->create_button->status_dot->property("dot_color").toString(), dot);
    QCOMPARE(QString::fromLatin1(status_dot_color(message)), dot);
    QVERIFY(calls.isEmpty());
}

// Rows give the provider, the selection passed in, the model list expected afterwards, and the
// model that must end up selected.
void SettingsPanelTest::update_models_for_provider_data() {
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected");

    // The OpenAI list in dropdown order; its first entry is the fallback when the selection is not
    // among its models.
    const QStringList openai{"GPT Image 2.6 Flare", "GPT Image 2.6 Sunburst",
                             "GPT Image 2.5 Flare", "GPT Image 2.5 Sunburst",
                             "GPT Image 2",         "GPT-Image-1"};
    // "FLUX Dev" is an OpenRouter model, so the selection falls back to the list's first entry.
    QTest::newRow("OpenAI, FLUX Dev not among its models")
        << "OpenAI"
        << "FLUX Dev" << openai << "GPT Image 2.6 Flare";
    QTest::newRow("OpenAI, no selection")
        << "OpenAI" << QString() << openai << "GPT Image 2.6 Flare";
    // "GPT-Image-1" is still in the list, at its end, so it is kept rather than replaced by the
    // first entry.
    QTest::newRow("OpenAI, the name earlier versions saved")
        << "OpenAI"
        << "GPT-Image-1" << openai << "GPT-Image-1";
    QTest::newRow("OpenRouter, SDXL") << "OpenRouter"
                                      << "SDXL" << OPENROUTER_MODELS << "SDXL";
    // An unrecognised provider gets the OpenRouter list, and a selection found in it is kept.
    QTest::newRow("unknown service: the OpenRouter list")
        << "Midjourney"
        << "Recraft V3" << OPENROUTER_MODELS << "Recraft V3";
    // Provider names are matched by exact case: "openai" gets the OpenRouter list, where
    // "GPT-Image-1" is missing, so the selection falls to "FLUX Dev".
    QTest::newRow("other letter case is unknown")
        << "openai"
        << "GPT-Image-1" << OPENROUTER_MODELS << "FLUX Dev";
}

void SettingsPanelTest::update_models_for_provider() {
    QFETCH(QString, provider);
    QFETCH(QString, selected);
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);

    // From the other list, so that every row changes something.
    panel->update_models_for_provider(QStringLiteral("OpenAI"));
    // A one-entry list with no selection, so that every row must rebuild the dropdown and choose
    // its selection.
    panel->ai_model->set_models({"Old"}, {});

    panel->update_models_for_provider(provider, selected);
    QCOMPARE(entries_of(panel->ai_model->dropdown), entries);
    QCOMPARE(panel->ai_model->get_selected(), expected);
    // The component's own value and the visible dropdown text must agree.
    QCOMPARE(panel->ai_model->dropdown->currentText(), expected);
    // The provider section is the controller's business, not this operation's.
    QCOMPARE(panel->ai_provider->get_selected(), QStringLiteral("OpenRouter"));
    QVERIFY(calls.isEmpty());
}

void SettingsPanelTest::form_layout_pairs_and_spans() {
    // All the edge checks below use inclusive QRect coordinates: right() is left + width - 1, so
    // 900 - 1 - right() is the number of free pixels to the panel's right edge.
    show_panel({900, 700});
    QWidget* p = panel;
    const QRect provider = in_panel(panel->ai_provider, p);
    const QRect model = in_panel(panel->ai_model, p);
    const QRect style = in_panel(panel->style, p);
    const QRect project = in_panel(panel->project_name, p);
    const QRect ratio = in_panel(panel->aspect_ratio, p);
    const QRect variations = in_panel(panel->variations, p);
    const QRect folder = in_panel(panel->folder_picker, p);
    const QRect api = in_panel(panel->api_key, p);
    const QRect create = in_panel(panel->create_button, p);

    // The panel's padding from its outer edge, on the left, the top and the right.
    QCOMPARE(provider.left(), theme::PANEL_PADDING);
    QCOMPARE(provider.top(), theme::PANEL_PADDING);
    QCOMPARE(900 - 1 - model.right(), theme::PANEL_PADDING);
    QCOMPARE(900 - 1 - folder.right(), theme::PANEL_PADDING);
    QCOMPARE(900 - 1 - create.right(), theme::PANEL_PADDING);
    QCOMPARE(create.left(), theme::PANEL_PADDING);

    // Pairs side by side with the column gap, sharing the width equally.
    for (const auto& [left, right] :
         {std::pair{provider, model}, std::pair{style, project}, std::pair{ratio, variations}}) {
        QCOMPARE(left.top(), right.top());
        QCOMPARE(left.left(), theme::PANEL_PADDING);
        // right.left() - left.right() - 1 counts the empty pixels between the two columns.
        QCOMPARE(right.left() - left.right() - 1, theme::PAIR_COLUMN_GAP);
        // When the shared width is odd, one column may be one pixel wider.
        QVERIFY(std::abs(left.width() - right.width()) <= 1);
    }
    // Rows from top to bottom with the row gap; the last two span both columns.
    QCOMPARE(style.top() - provider.bottom() - 1, theme::SETTINGS_ROW_GAP);
    // A pair's two sections can differ in height, so the next row's gap is measured from the lower
    // of the two.
    QCOMPARE(ratio.top() - std::max(style.bottom(), project.bottom()) - 1, theme::SETTINGS_ROW_GAP);
    QCOMPARE(folder.top() - std::max(ratio.bottom(), variations.bottom()) - 1,
             theme::SETTINGS_ROW_GAP);
    QCOMPARE(api.top() - folder.bottom() - 1, theme::SETTINGS_ROW_GAP);
    QCOMPARE(folder.left(), provider.left());
    // Folder and API key span from the left column's left edge to the right column's right edge.
    QCOMPARE(folder.right(), model.right());
    QCOMPARE(api.left(), provider.left());
    QCOMPARE(api.right(), model.right());

    // The model list's refresh button ends the model section, level with both dropdowns of the
    // row; the model dropdown gives it the room.
    const QRect refresh = in_panel(panel->ai_model->refresh_button, p);
    const QRect model_box = in_panel(panel->ai_model->dropdown, p);
    QCOMPARE(refresh.right(), model.right());
    QCOMPARE(refresh.top(), model_box.top());
    QCOMPARE(refresh.height(), model_box.height());
    QCOMPARE(model_box.left(), model.left());
    // The model dropdown ends before the refresh button starts, so the two never overlap.
    QVERIFY(model_box.right() < refresh.left());
    QCOMPARE(in_panel(panel->ai_provider->dropdown, p).top(), model_box.top());
    QCOMPARE(in_panel(panel->ai_provider->dropdown, p).height(), model_box.height());

    // The titles of a pair line up even though the entry is lower than the dropdown.
    QCOMPARE(in_panel(panel->style->label, p).top(), in_panel(panel->project_name->label, p).top());
    QCOMPARE(in_panel(panel->project_name->entry, p).top(),
             in_panel(panel->style->dropdown, p).top());
    QCOMPARE(
        in_panel(panel->style->dropdown, p).top() - in_panel(panel->style->label, p).bottom() - 1,
        theme::SECTION_LABEL_GAP);

    // "Image options" sits in the variations' title line, at its right end, and takes no room
    // of its own: the pair keeps one height, and the toggle rows their places.
    const QRect options = in_panel(panel->variations->image_options_button, p);
    const QRect title = in_panel(panel->variations->label, p);
    // Equal heights show that the options button adds no height to the variations section.
    QCOMPARE(ratio.height(), variations.height());
    QCOMPARE(options.right(), variations.right());
    QVERIFY(options.left() > title.right());
    // The options button lies entirely within the vertical span of the title label.
    QVERIFY(options.top() >= title.top() && options.bottom() <= title.bottom());
    QCOMPARE(in_panel(panel->variations->button_row, p).top(),
             in_panel(panel->aspect_ratio->button_row, p).top());
    // The toggle row uses the full width of the variations section, so the button does not take
    // room from it.
    QCOMPARE(in_panel(panel->variations->button_row, p).width(), variations.width());
}

// At both heights the footer keeps its bottom padding and button height, and the form shows no
// scroll bar.
void SettingsPanelTest::footer_stays_pinned_at_the_bottom() {
    for (const int height : {700, 900}) {
        show_panel({900, height});
        // The resize is applied asynchronously, so this waits until the panel has taken the new
        // height.
        QTRY_COMPARE(panel->height(), height);
        const QRect create = in_panel(panel->create_button, panel);
        const QRect api = in_panel(panel->api_key, panel);
        QCOMPARE(height - 1 - create.bottom(), theme::ACTION_FOOTER_BOTTOM_PAD);
        // Spare height lies between the last form row and the footer.
        QVERIFY(create.top() - api.bottom() > theme::SETTINGS_ROW_GAP + theme::ACTION_FOOTER_GAP);
        QCOMPARE(panel->create_button->button->height(), theme::CREATE_BUTTON_HEIGHT);
        QVERIFY(!panel->form_scroll->verticalScrollBar()->isVisible());
    }
}

// At 380 pixels the form no longer fits, so it must scroll while the footer stays whole.
void SettingsPanelTest::short_panel_scrolls_the_form_and_keeps_the_footer() {
    show_panel({760, 380});
    QScrollBar* bar = panel->form_scroll->verticalScrollBar();
    // The scroll bar appears only after layout runs, so this waits for it.
    QTRY_VERIFY(bar->isVisible());
    // The footer is whole and at the bottom; the form scrolls above it.
    const QRect create = in_panel(panel->create_button, panel);
    QCOMPARE(380 - 1 - create.bottom(), theme::ACTION_FOOTER_BOTTOM_PAD);
    QCOMPARE(panel->create_button->button->height(), theme::CREATE_BUTTON_HEIGHT);
    // The scroll area ends above the footer, so the two never overlap.
    QVERIFY(panel->form_scroll->geometry().bottom() < panel->action_footer->geometry().top());
    // The scroll bar sits in the padding: the controls still end where the footer ends.
    QCOMPARE(in_panel(panel->ai_model, panel).right(), create.right());
    QVERIFY(in_panel(bar, panel).left() > create.right());

    // Tabbing to a control below the visible part scrolls it into view.
    panel->folder_picker->browse_button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), panel->api_key->api_entry);
    // Maps the entry into viewport coordinates and waits until the whole entry is inside the
    // visible rectangle.
    QTRY_VERIFY(panel->form_scroll->viewport()->rect().contains(
        QRect(panel->api_key->api_entry->mapTo(panel->form_scroll->viewport(), QPoint(0, 0)),
              panel->api_key->api_entry->size())));

    // Tall enough again: no scroll bar, and the right margin is whole again.
    host->resize(760, 800);
    panel->setGeometry(0, 0, 760, 800);
    QTRY_VERIFY(!bar->isVisible());
    QTRY_COMPARE(in_panel(panel->ai_model, panel).right(),
                 in_panel(panel->create_button, panel).right());
}

void SettingsPanelTest::tab_walks_the_form_in_reading_order() {
    show_panel({900, 700});
    panel->ai_provider->dropdown->setFocus(Qt::TabFocusReason);
    // One entry per Tab stop, in order; each toggle row appears once, at its current choice.
    const QList<QWidget*> expected{
        panel->ai_provider->dropdown,
        panel->ai_model->dropdown,
        // The model list's refresh button, right of the dropdown.
        panel->ai_model->refresh_button,
        panel->style->dropdown,
        // In the style's title line, after the dropdown it belongs to.
        panel->style->references_button,
        panel->project_name->entry,
        // A toggle row is one stop, at its current choice, like a group of radio buttons;
        // arrow keys move the choice inside it.
        panel->aspect_ratio->button_for(QStringLiteral("16:9")),
        panel->variations->button_for(1),
        // In the variations' title line, after the row it belongs to.
        panel->variations->image_options_button,
        panel->folder_picker->path_entry,
        panel->folder_picker->browse_button,
        // "Open Folder" is disabled until a pack exists, so Tab passes it by.
        panel->api_key->api_entry,
        panel->api_key->save_button,
    };
    // The first stop is the focused dropdown, and each Tab adds one more, so visited ends with as
    // many entries as expected.
    QList<QWidget*> visited{QApplication::focusWidget()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    QStringList got;
    QStringList want;
    // Object names are compared, so a mismatch prints readable names; a null focus shows as
    // "(none)".
    for (QWidget* w : visited) {
        got << (w ? w->objectName() : QStringLiteral("(none)"));
    }
    for (QWidget* w : expected) {
        want << w->objectName();
    }
    QCOMPARE(got, want);

    // Backwards as well.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), panel->api_key->api_entry);

    // The stop follows the choice.
    QTest::mouseClick(panel->aspect_ratio->button_for(QStringLiteral("1:1")), Qt::LeftButton);
    panel->project_name->entry->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), panel->aspect_ratio->button_for(QStringLiteral("1:1")));
}

void SettingsPanelTest::labels_are_buddies_of_their_controls() {
    // Each section's label, the control it must be buddy to, and the title shared by the label's
    // text and the control's accessible name.
    const struct {
        QLabel* label;
        QWidget* control;
        const char* title;
    } cases[] = {
        {panel->ai_provider->label, panel->ai_provider->dropdown, "AI Provider"},
        {panel->ai_model->label, panel->ai_model->dropdown, "Model"},
        {panel->style->label, panel->style->dropdown, "Style"},
        {panel->project_name->label, panel->project_name->entry, "Project Name"},
        {panel->aspect_ratio->label, panel->aspect_ratio->button_row, "Image Size"},
        {panel->variations->label, panel->variations->button_row, "Variations"},
        {panel->folder_picker->label, panel->folder_picker->path_entry, "Output Folder"},
        {panel->api_key->label, panel->api_key->api_entry, "API Key"},
    };
    QSet<QString> names;
    for (const auto& k : cases) {
        QCOMPARE(k.label->text(), QString::fromUtf8(k.title));
        // A buddy gives the label's mnemonic its focus target.
        QCOMPARE(k.label->buddy(), k.control);
        QCOMPARE(k.control->accessibleName(), QString::fromUtf8(k.title));
        QVERIFY(!k.control->objectName().isEmpty());
        names.insert(k.control->objectName());
    }
    // QSet drops duplicates, so an equal count means every control's object name is distinct.
    QCOMPARE(names.size(), std::size(cases));
    // Fixed names of the panel and its two containers, which the tab test's name-based messages
    // and any style sheet can use.
    QCOMPARE(panel->objectName(), QStringLiteral("settings_panel"));
    QCOMPARE(panel->form->objectName(), QStringLiteral("settings_form"));
    QCOMPARE(panel->action_footer->objectName(), QStringLiteral("action_footer"));
}

// Creates a full QApplication, which widgets, focus and windows need.
QTEST_MAIN(SettingsPanelTest)
#include "test_settings_panel.moc"
