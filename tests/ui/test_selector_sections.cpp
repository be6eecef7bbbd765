// The dropdown sections (provider, model, style), the toggle sections (image size, variations)
// and the project name section.

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVariant>

#include "core/catalogue/ai_providers.h"
#include "core/catalogue/style_enhancer.h"
#include "ui/components/ai_model.h"
#include "ui/components/ai_provider.h"
#include "ui/components/aspect_ratio.h"
#include "ui/components/project_name.h"
#include "ui/components/style.h"
#include "ui/components/variations.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"

using namespace orvanta::ui;
namespace theme = orvanta::theme;

namespace {

// Qt Test cases for the form's selector sections: each case builds a section under a parent
// widget, records what its change callback reports, drives it with keys, mouse clicks, setters or
// focus changes, and then compares the reports, the selected value and the widget's entries. Cases
// that need keyboard focus or painting use Host, which shows an active window. Data-driven cases
// pair a `_data` slot with a factory or value table, so one body covers the provider, model and
// style dropdowns. Rendered colours are checked by grabbing the widget into an image and comparing
// pixels with theme colours. entries_of reads a combo box's item texts in row order, for
// comparison with expected lists.
QStringList entries_of(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) {
        out << box->itemText(i);
    }
    return out;
}

// Converts a catalogue list of std::string into a QStringList, in the same order, so that it can
// be compared directly with dropdown entries.
QStringList catalogue_list(const std::vector<std::string>& texts) {
    QStringList out;
    for (const std::string& t : texts) {
        out << QString::fromStdString(t);
    }
    return out;
}

// Picks row `row` of an opened dropdown list with the mouse, as a user does.
void click_list_entry(QComboBox* box, int row) {
    // The popup opens through the event loop, so QTRY_VERIFY keeps processing events until the
    // list view is visible or the wait times out.
    box->showPopup();
    QAbstractItemView* view = box->view();
    QTRY_VERIFY(view->isVisible());
    // The click goes to the centre of the row's visual rectangle, in the viewport's coordinates.
    // The final wait makes sure the caller's checks run only after the list has closed.
    const QRect item = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!view->isVisible());
}

// Colours of a rendered button or entry: its face left of centre, and the two outermost
// pixel columns of its left border at half height (a 2 px border fills both).
struct Look {
    QColor face;
    QColor border_outer;
    QColor border_inner;
};

// The image is grabbed at its rendered size and sampled on the middle row; for example, a 30 px
// tall widget is sampled on row 15. Columns 0 and 1 are the border samples, and face_x is the face
// sample. The toggle tests pass 10 instead of the default 6.
Look look_of(QWidget* w, int face_x = 6) {
    const QImage image = w->grab().toImage();
    const int y = image.height() / 2;
    return {image.pixelColor(face_x, y), image.pixelColor(0, y), image.pixelColor(1, y)};
}

// Parses a colour name such as the hex strings in theme into a QColor, so theme constants compare
// directly with grabbed pixels.
QColor c(const char* hex) {
    return QColor(QLatin1String(hex));
}

// A host window that is shown and active, so that focus and key events behave as on a desktop.
struct Host {
    // Sections created with `new` and this window as parent are destroyed along with it by Qt's
    // parent ownership, so tests never delete them themselves.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    // Places the child at the origin with the same size as the window. Returns false if the window
    // never becomes active, and callers wrap the call in QVERIFY so the test stops before any
    // focus or key step.
    bool show(QWidget* child, QSize size) {
        window->resize(size);
        child->setGeometry(0, 0, size.width(), size.height());
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }
};

}  // namespace

class SelectorSectionsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test runs this once, before the first test function.
    void initTestCase() { install_font_substitutes(); }

    // Qt Test runs each private slot as a test, and a slot named with a `_data` suffix supplies
    // the rows for the slot of the same name without it.
    void dropdowns_start_quietly_on_their_first_choice_data();
    void dropdowns_start_quietly_on_their_first_choice();
    void dropdown_pick_by_keys_is_reported_data();
    void dropdown_pick_by_keys_is_reported();
    void dropdown_pick_in_the_open_list_is_reported();
    void provider_setter_data();
    void provider_setter();
    void model_setter_data();
    void model_setter();
    void marked_model_entries_report_their_names();
    void refresh_button_asks_unless_a_list_is_being_fetched();
    void dropdowns_are_labelled();

    void toggles_report_their_default_once_at_construction();
    void image_size_presses_data();
    void image_size_presses();
    void variations_presses_data();
    void variations_presses();
    void toggle_looks_follow_the_selection();
    void toggle_keys_move_the_choice();
    void toggle_buttons_share_the_row_data();
    void toggle_buttons_share_the_row();

    void project_name_reports_on_key_release_data();
    void project_name_reports_on_key_release();
    void project_name_reports_trimmed_on_focus_out_data();
    void project_name_reports_trimmed_on_focus_out();
    void project_name_setter_is_quiet_data();
    void project_name_setter_is_quiet();
    void project_name_placeholder_and_focus_border();
};

// ---- dropdown sections ----------------------------------------------------------------------

using DropdownFactory = std::function<DropdownSection*(QWidget*, DropdownSection::ChangeCallback)>;
// Registers the factory type with the meta-type system, which QTest::addColumn and QFETCH need in
// order to store a std::function in the data table.
Q_DECLARE_METATYPE(DropdownFactory)

namespace {

// Each factory returns a lambda that builds its section with the given parent and callback, so one
// test body can run against all three section types through the DropdownSection base.
DropdownFactory provider_factory() {
    return [](QWidget* p, DropdownSection::ChangeCallback cb) {
        return new AiProviderSection(p, std::move(cb));
    };
}
// Captures the model list by value, so the list still exists when the test body calls the factory
// after this function has returned.
DropdownFactory model_factory(QStringList models) {
    return [models](QWidget* p, DropdownSection::ChangeCallback cb) {
        return new AiModelSection(p, models, std::move(cb));
    };
}
DropdownFactory style_factory() {
    return [](QWidget* p, DropdownSection::ChangeCallback cb) {
        return new StyleSection(p, std::move(cb));
    };
}

}  // namespace

// Rows list the factory, the entries expected after construction, and the entry expected to be
// selected. With no models the dropdown shows a single "—" entry and selects it.
void SelectorSectionsTest::dropdowns_start_quietly_on_their_first_choice_data() {
    QTest::addColumn<DropdownFactory>("make");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("selected");

    const QStringList openrouter = catalogue_list(orvanta::get_models_for_provider("OpenRouter"));
    QTest::newRow("provider") << provider_factory() << QStringList{"OpenRouter", "OpenAI"}
                              << "OpenRouter";
    QTest::newRow("model with the OpenRouter models")
        << model_factory(openrouter) << openrouter << "FLUX Dev";
    QTest::newRow("model without models")
        << model_factory({}) << QStringList{QString::fromUtf8("—")} << QString::fromUtf8("—");
    QTest::newRow("style") << style_factory() << catalogue_list(orvanta::STYLE_OPTIONS) << "None";
}

// Checks that construction fills the entries and selects one without calling the callback.
// `reported` is declared before `host`, so it outlives the section and the capturing lambda.
void SelectorSectionsTest::dropdowns_start_quietly_on_their_first_choice() {
    QFETCH(DropdownFactory, make);
    QFETCH(QStringList, entries);
    QFETCH(QString, selected);

    QStringList reported;
    QWidget host;
    DropdownSection* section = make(&host, [&](const QString& v) { reported << v; });
    QCOMPARE(entries_of(section->dropdown), entries);
    QCOMPARE(section->get_selected(), selected);
    QCOMPARE(section->dropdown->currentText(), selected);
    QVERIFY(reported.isEmpty());
}

// Each row lists the keys sent to the focused, closed dropdown and the values expected to be
// reported, in order. "down, up" reports both changes, and End jumps to the last style entry.
void SelectorSectionsTest::dropdown_pick_by_keys_is_reported_data() {
    QTest::addColumn<DropdownFactory>("make");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("reported");

    const QStringList openrouter = catalogue_list(orvanta::get_models_for_provider("OpenRouter"));
    QTest::newRow("provider: down")
        << provider_factory() << QList<int>{Qt::Key_Down} << QStringList{"OpenAI"};
    QTest::newRow("provider: down, up")
        << provider_factory() << QList<int>{Qt::Key_Down, Qt::Key_Up}
        << QStringList{"OpenAI", "OpenRouter"};
    QTest::newRow("model: down twice")
        << model_factory(openrouter) << QList<int>{Qt::Key_Down, Qt::Key_Down}
        << QStringList{"FLUX Schnell", "Recraft V3"};
    QTest::newRow("style: end") << style_factory() << QList<int>{Qt::Key_End}
                                << QStringList{"Oil Painting"};
    // At the first entry already: nothing is picked, nothing reported.
    QTest::newRow("style: up at the top")
        << style_factory() << QList<int>{Qt::Key_Up} << QStringList{};
}

// The window is shown and the dropdown is focused because key clicks only change a combo box that
// has keyboard focus in an active window.
void SelectorSectionsTest::dropdown_pick_by_keys_is_reported() {
    QFETCH(DropdownFactory, make);
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, reported);

    QStringList got;
    Host host;
    DropdownSection* section = make(host.window.get(), [&](const QString& v) { got << v; });
    QVERIFY(host.show(section, {300, 80}));
    section->dropdown->setFocus(Qt::TabFocusReason);
    for (int key : keys) {
        QTest::keyClick(section->dropdown, static_cast<Qt::Key>(key));
    }
    QCOMPARE(got, reported);
    // When no report is expected, the dropdown must still show its first entry.
    const QString shown = reported.isEmpty() ? section->dropdown->itemText(0) : reported.last();
    QCOMPARE(section->get_selected(), shown);
    QCOMPARE(section->dropdown->currentText(), shown);
}

// Row 4 of the style list is expected to be "Anime", and the mouse pick is expected to report it
// exactly once.
void SelectorSectionsTest::dropdown_pick_in_the_open_list_is_reported() {
    QStringList got;
    Host host;
    auto* section = new StyleSection(host.window.get(), [&](const QString& v) { got << v; });
    QVERIFY(host.show(section, {300, 80}));

    click_list_entry(section->dropdown, 4);
    QCOMPARE(got, QStringList{"Anime"});
    QCOMPARE(section->get_selected(), QStringLiteral("Anime"));
    QCOMPARE(section->dropdown->currentText(), QStringLiteral("Anime"));
}

// Only an exact match selects a provider. A different letter case, a trailing space, an empty
// string or an unknown name all fall back to "OpenRouter", the first entry.
void SelectorSectionsTest::provider_setter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("entry") << "OpenAI"
                           << "OpenAI";
    QTest::newRow("other letter case") << "openai"
                                       << "OpenRouter";
    QTest::newRow("upper case") << "OPENROUTER"
                                << "OpenRouter";
    QTest::newRow("trailing space") << "OpenAI "
                                    << "OpenRouter";
    QTest::newRow("empty") << ""
                           << "OpenRouter";
    QTest::newRow("unknown service") << "Midjourney"
                                     << "OpenRouter";
}

// Besides the selection, this checks that the setter keeps the entry list as it was and never
// calls the callback.
void SelectorSectionsTest::provider_setter() {
    QFETCH(QString, name);
    QFETCH(QString, expected);

    QStringList reported;
    QWidget host;
    AiProviderSection section(&host, [&](const QString& v) { reported << v; });
    section.set_selected(name);
    QCOMPARE(section.get_selected(), expected);
    QCOMPARE(section.dropdown->currentText(), expected);
    QCOMPARE(entries_of(section.dropdown), (QStringList{"OpenRouter", "OpenAI"}));
    QVERIFY(reported.isEmpty());
}

// Rows give the new models, the requested selection, the expected entries and the expected
// selection. Matching is case-sensitive, so "two" falls back to "One", and a null selection picks
// the first entry.
void SelectorSectionsTest::model_setter_data() {
    QTest::addColumn<QStringList>("models");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected");

    const QStringList start{"Alpha", "Beta", "Gamma"};
    QTest::newRow("selected is an entry") << QStringList{"One", "Two", "Three"} << "Two"
                                          << QStringList{"One", "Two", "Three"} << "Two";
    QTest::newRow("no selection given")
        << QStringList{"One", "Two"} << QString() << QStringList{"One", "Two"} << "One";
    QTest::newRow("selection not in the list: OpenAI with FLUX Dev")
        << QStringList{"GPT-Image-1"} << "FLUX Dev" << QStringList{"GPT-Image-1"} << "GPT-Image-1";
    QTest::newRow("selection in another letter case")
        << QStringList{"One", "Two"} << "two" << QStringList{"One", "Two"} << "One";
    // An empty list leaves the earlier entries and the "Beta" selection in place.
    QTest::newRow("empty list changes nothing") << QStringList{} << "Beta" << start << "Beta";
}

// The first set_models call selects "Beta", so the empty-list row can show that a second call with
// no models changes nothing.
void SelectorSectionsTest::model_setter() {
    QFETCH(QStringList, models);
    QFETCH(QString, selected);
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);

    QStringList reported;
    QWidget host;
    AiModelSection section(&host, {"Alpha", "Beta", "Gamma"},
                           [&](const QString& v) { reported << v; });
    section.set_models({"Alpha", "Beta", "Gamma"}, QStringLiteral("Beta"));
    QCOMPARE(section.get_selected(), QStringLiteral("Beta"));

    section.set_models(models, selected);
    QCOMPARE(entries_of(section.dropdown), entries);
    QCOMPARE(section.get_selected(), expected);
    QCOMPARE(section.dropdown->currentText(), expected);
    QVERIFY(reported.isEmpty());
}

// set_model_entries takes pairs of model name and shown text, and selection works by name, so the
// name "Beta" shows the marked text.
void SelectorSectionsTest::marked_model_entries_report_their_names() {
    QStringList got;
    Host host;
    auto* section = new AiModelSection(host.window.get(), {}, [&](const QString& v) { got << v; });
    QVERIFY(host.show(section, {300, 80}));
    section->set_model_entries(
        {{"Alpha", "Alpha"}, {"Beta", "Beta (not offered)"}, {"Gamma", "Gamma"}},
        QStringLiteral("Beta"));
    QCOMPARE(entries_of(section->dropdown), (QStringList{"Alpha", "Beta (not offered)", "Gamma"}));
    QCOMPARE(section->get_selected(), QStringLiteral("Beta"));
    QCOMPARE(section->dropdown->currentText(), QStringLiteral("Beta (not offered)"));
    QVERIFY(got.isEmpty());

    // Keys and the open list report the name behind the shown text.
    section->dropdown->setFocus(Qt::TabFocusReason);
    // Down moves from Beta to Gamma, Up moves back to Beta, and the mouse picks row 0, Alpha. That
    // gives three reports, each of them a name and not a shown text.
    QTest::keyClick(section->dropdown, Qt::Key_Down);
    QTest::keyClick(section->dropdown, Qt::Key_Up);
    click_list_entry(section->dropdown, 0);
    QCOMPARE(got, (QStringList{"Gamma", "Beta", "Alpha"}));
    QCOMPARE(section->get_selected(), QStringLiteral("Alpha"));

    // A name that is no entry's selects the first; a marked text is no entry's name.
    section->set_model_entries({{"Beta", "Beta (not offered)"}, {"Gamma", "Gamma"}},
                               QStringLiteral("Beta (not offered)"));
    // The marked text matches no name, so the first entry, Beta, is selected. The report count
    // stays at 3, so the setter is silent.
    QCOMPARE(section->get_selected(), QStringLiteral("Beta"));
    QCOMPARE(got.size(), 3);
}

void SelectorSectionsTest::refresh_button_asks_unless_a_list_is_being_fetched() {
    int asked = 0;
    Host host;
    // The arguments are parent, models, an empty change callback and the refresh callback, which
    // counts the requests.
    auto* section = new AiModelSection(host.window.get(), {"Alpha"}, {}, [&] { ++asked; });
    QVERIFY(host.show(section, {300, 80}));
    QPushButton* button = section->refresh_button;
    QCOMPARE(button->accessibleName(), REFRESH_MODELS_TEXT);
    QCOMPARE(button->toolTip(), REFRESH_MODELS_TEXT);

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(asked, 1);
    // While refreshing, the button is disabled, so a click does not reach the callback and the
    // count stays at 1.
    section->set_refreshing(true);
    QVERIFY(!button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(asked, 1);
    section->set_refreshing(false);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(asked, 2);

    // Square, as tall as the dropdown, beside it at the section's right edge.
    const QRect box = section->dropdown->geometry();
    const QRect refresh = button->geometry();
    QCOMPARE(refresh.height(), box.height());
    QCOMPARE(refresh.width(), refresh.height());
    QCOMPARE(refresh.top(), box.top());
    QVERIFY(refresh.left() > box.right());
    // QRect::right() is left + width - 1, so a button flush with the section's right edge ends at
    // width() - 1.
    QCOMPARE(refresh.right(), section->width() - 1);
    QCOMPARE(box.left(), 0);
}

// Sections are built with default arguments. Each case checks the label text, the label's buddy,
// the accessible texts, the object name, the control height and the fonts against the theme.
void SelectorSectionsTest::dropdowns_are_labelled() {
    QWidget host;
    const AiProviderSection provider(&host);
    const AiModelSection model(&host);
    const StyleSection style(&host);
    const struct {
        const DropdownSection* section;
        const char* title;
        const char* name;
    } cases[] = {{&provider, "AI Provider", "ai_provider_dropdown"},
                 {&model, "Model", "ai_model_dropdown"},
                 {&style, "Style", "style_dropdown"}};
    for (const auto& k : cases) {
        QCOMPARE(k.section->label->text(), QString::fromUtf8(k.title));
        QCOMPARE(k.section->label->buddy(), k.section->dropdown);
        QCOMPARE(k.section->dropdown->accessibleName(), QString::fromUtf8(k.title));
        QCOMPARE(k.section->dropdown->accessibleDescription(), QString::fromUtf8(k.title));
        QCOMPARE(k.section->dropdown->objectName(), QString::fromUtf8(k.name));
        QCOMPARE(k.section->dropdown->height(), theme::CONTROL_HEIGHT);
        QCOMPARE(k.section->label->font().pixelSize(), theme::FONT_SECTION.pixel_size);
        QVERIFY(k.section->label->font().bold());
        QCOMPARE(k.section->dropdown->font().pixelSize(), theme::FONT_BODY.pixel_size);
    }
}

// ---- toggle sections ------------------------------------------------------------------------

void SelectorSectionsTest::toggles_report_their_default_once_at_construction() {
    QWidget host;
    QStringList ratios;
    QList<int> counts;
    AspectRatioSection ratio(&host, [&](const QString& v) { ratios << v; });
    VariationsSection variations(&host, [&](int v) { counts << v; });
    QCOMPARE(ratios, QStringList{"16:9"});
    QCOMPARE(counts, QList<int>{1});
    QCOMPARE(ratio.get_selected(), QStringLiteral("16:9"));
    QCOMPARE(variations.get_selected(), 1);
    QVERIFY(ratio.button_for(QStringLiteral("16:9"))->isChecked());
    QVERIFY(variations.button_for(1)->isChecked());

    // Without a callback the default is still chosen.
    const AspectRatioSection quiet(&host);
    QCOMPARE(quiet.get_selected(), QStringLiteral("16:9"));
}

// Each row lists the buttons clicked and every expected report, starting with the construction
// report. Pressing the button that is already selected reports its value again.
void SelectorSectionsTest::image_size_presses_data() {
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QStringList>("reported");

    QTest::newRow("1:1") << QStringList{"1:1"} << QStringList{"16:9", "1:1"};
    QTest::newRow("9:16 then 16:9")
        << QStringList{"9:16", "16:9"} << QStringList{"16:9", "9:16", "16:9"};
    QTest::newRow("the selected one again") << QStringList{"16:9"} << QStringList{"16:9", "16:9"};
}

void SelectorSectionsTest::image_size_presses() {
    QFETCH(QStringList, presses);
    QFETCH(QStringList, reported);

    QStringList got;
    Host host;
    auto* section = new AspectRatioSection(host.window.get(), [&](const QString& v) { got << v; });
    QVERIFY(host.show(section, {360, 70}));
    for (const QString& value : presses) {
        QTest::mouseClick(section->button_for(value), Qt::LeftButton);
    }
    QCOMPARE(got, reported);
    QCOMPARE(section->get_selected(), reported.last());
    // Exactly one button, the last one reported, may be checked after the presses.
    for (const RatioOption& option : RATIOS) {
        const QString value = QString::fromLatin1(option.value);
        QCOMPARE(section->button_for(value)->isChecked(), value == reported.last());
    }
}

// As with image size, the first report is the construction default of 1, and pressing x2 twice
// reports 2 both times.
void SelectorSectionsTest::variations_presses_data() {
    QTest::addColumn<QList<int>>("presses");
    QTest::addColumn<QList<int>>("reported");

    QTest::newRow("x8") << QList<int>{8} << QList<int>{1, 8};
    QTest::newRow("x2 twice") << QList<int>{2, 2} << QList<int>{1, 2, 2};
    QTest::newRow("x4, x1") << QList<int>{4, 1} << QList<int>{1, 4, 1};
}

void SelectorSectionsTest::variations_presses() {
    QFETCH(QList<int>, presses);
    QFETCH(QList<int>, reported);

    QList<int> got;
    Host host;
    auto* section = new VariationsSection(host.window.get(), [&](int v) { got << v; });
    QVERIFY(host.show(section, {360, 70}));
    for (int value : presses) {
        QTest::mouseClick(section->button_for(value), Qt::LeftButton);
    }
    QCOMPARE(got, reported);
    QCOMPARE(section->get_selected(), reported.last());
    for (const VariationOption& option : VARIATIONS) {
        QCOMPARE(section->button_for(option.value)->isChecked(), option.value == reported.last());
    }
}

// The selected button has an ACCENT face and a two-column ACCENT_GLOW border. The others have a
// BG_ELEVATED face and a one-column BORDER edge, so their column 1 already shows the face colour.
void SelectorSectionsTest::toggle_looks_follow_the_selection() {
    Host host;
    auto* section = new AspectRatioSection(host.window.get());
    // Keyboard focus elsewhere: a toggle button with focus shows the focus border instead.
    auto* other = new QLineEdit(host.window.get());
    // The line edit sits below the section, outside the window's 70 px height, and exists only to
    // hold keyboard focus.
    other->setGeometry(0, 80, 100, 30);
    QVERIFY(host.show(section, {360, 70}));
    other->setFocus(Qt::TabFocusReason);

    const auto expect_only_selected = [&](const QString& selected) {
        for (const RatioOption& option : RATIOS) {
            const QString value = QString::fromLatin1(option.value);
            const Look look = look_of(section->button_for(value), 10);
            if (value == selected) {
                QCOMPARE(look.face, c(theme::ACCENT));
                QCOMPARE(look.border_outer, c(theme::ACCENT_GLOW));
                QCOMPARE(look.border_inner, c(theme::ACCENT_GLOW));
            } else {
                QCOMPARE(look.face, c(theme::BG_ELEVATED));
                QCOMPARE(look.border_outer, c(theme::BORDER));
                QCOMPARE(look.border_inner, c(theme::BG_ELEVATED));
            }
        }
    };
    expect_only_selected(QStringLiteral("16:9"));
    QTest::mouseClick(section->button_for(QStringLiteral("1:1")), Qt::LeftButton);
    expect_only_selected(QStringLiteral("1:1"));

    // The same looks in the variations row.
    auto* variations = new VariationsSection(host.window.get());
    // This row is added after the window is shown, and a child added then stays hidden until
    // show() is called. It covers the same area as the image size row.
    variations->setGeometry(0, 0, 360, 70);
    variations->show();
    QTest::mouseClick(variations->button_for(4), Qt::LeftButton);
    QCOMPARE(look_of(variations->button_for(4), 10).face, c(theme::ACCENT));
    QCOMPARE(look_of(variations->button_for(1), 10).face, c(theme::BG_ELEVATED));
    // Both toggle rows use the same button height from the theme.
    QCOMPARE(variations->button_for(4)->height(), theme::VARIATIONS_BUTTON_HEIGHT);
    QCOMPARE(section->button_for(QStringLiteral("9:16"))->height(),
             theme::VARIATIONS_BUTTON_HEIGHT);
}

void SelectorSectionsTest::toggle_keys_move_the_choice() {
    QList<int> got;
    Host host;
    auto* section = new VariationsSection(host.window.get(), [&](int v) { got << v; });
    QVERIFY(host.show(section, {360, 70}));
    // Drops the construction report of 1, so `got` holds only what the keys produce.
    got.clear();

    // The row's focus leads to the current choice, as a click on its label would.
    section->button_row->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), section->button_for(1));
    // Each Right moves both the selection and the focus to the next button: 1 to 2, then 2 to 4.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(got, (QList<int>{2, 4}));
    QCOMPARE(section->get_selected(), 4);
    QCOMPARE(QApplication::focusWidget(), section->button_for(4));

    // Left goes back from 4 to 2 and reports 2. That report is the third entry in the list checked
    // below.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(section->get_selected(), 2);

    // Space presses the focused button, also the selected one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(got, (QList<int>{2, 4, 2, 2}));
    // A click selects without taking the keyboard focus, so no focus border lingers on it.
    QTest::mouseClick(section->button_for(8), Qt::LeftButton);
    QCOMPARE(section->get_selected(), 8);
    QVERIFY(QApplication::focusWidget() != section->button_for(8));
}

// `variations` picks the section type. `gap` is the expected number of pixels between neighbouring
// buttons: 4 for image size and 6 for variations.
void SelectorSectionsTest::toggle_buttons_share_the_row_data() {
    QTest::addColumn<bool>("variations");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("gap");

    QTest::newRow("image size") << false << "Image Size" << QStringList{"9:16", "16:9", "1:1"}
                                << QStringList{"aspect_ratio_9_16", "aspect_ratio_16_9",
                                               "aspect_ratio_1_1"}
                                << 4;
    QTest::newRow("variations") << true << "Variations" << QStringList{"x1", "x2", "x4", "x8"}
                                << QStringList{"variations_x1", "variations_x2", "variations_x4",
                                               "variations_x8"}
                                << 6;
}

void SelectorSectionsTest::toggle_buttons_share_the_row() {
    QFETCH(bool, variations);
    QFETCH(QString, title);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, names);
    QFETCH(int, gap);

    Host host;
    // The two section types differ, so one branch is cast to the common base for the conditional
    // operator to compile.
    ToggleSection* section =
        variations ? static_cast<ToggleSection*>(new VariationsSection(host.window.get()))
                   : new AspectRatioSection(host.window.get());
    QVERIFY(host.show(section, {361, 70}));
    QCOMPARE(section->label->text(), title);
    QCOMPARE(section->label->buddy(), section->button_row);
    QCOMPARE(section->button_row->accessibleName(), title);

    // Buttons are counted with findChildren but looked up by object name in the order of `names`,
    // so the position checks follow the expected left-to-right order whatever order findChildren
    // returns.
    const QList<QPushButton*> buttons = section->button_row->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), labels.size());
    int min_width = INT_MAX;
    int max_width = 0;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QPushButton* b = section->button_row->findChild<QPushButton*>(names[i]);
        QVERIFY2(b != nullptr, qPrintable(names[i]));
        QCOMPARE(b->text(), labels[i]);
        QCOMPARE(b->accessibleName(), labels[i]);
        QCOMPARE(b->accessibleDescription(), title);
        min_width = std::min(min_width, b->width());
        max_width = std::max(max_width, b->width());
        if (i == 0) {
            QCOMPARE(b->x(), 0);
        } else {
            QPushButton* before = section->button_row->findChild<QPushButton*>(names[i - 1]);
            // The gap is measured from the previous button's right edge, x + width, to this
            // button's x.
            QCOMPARE(b->x() - (before->x() + before->width()), gap);
        }
        if (i == buttons.size() - 1) {
            // The last button must reach the row's right edge, so the buttons and gaps fill the
            // whole row width.
            QCOMPARE(b->x() + b->width(), section->button_row->width());
        }
    }
    // Equal shares, give or take the pixel a division leaves over.
    QVERIFY2(max_width - min_width <= 1,
             qPrintable(QStringLiteral("%1..%2").arg(min_width).arg(max_width)));
}

// ---- project name ---------------------------------------------------------------------------

void SelectorSectionsTest::project_name_reports_on_key_release_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("last_reported");

    QTest::newRow("plain") << "Cats"
                           << "Cats";
    QTest::newRow("spaces around") << "  My Pack  "
                                   << "My Pack";
    QTest::newRow("spaces only") << "   "
                                 << "";
}

// keyClicks sends a press and a release for each character, and each release reports the trimmed
// text. For example, after three keys of "  My Pack  " the text is "  M" and the report is "M".
void SelectorSectionsTest::project_name_reports_on_key_release() {
    QFETCH(QString, typed);
    QFETCH(QString, last_reported);

    QStringList got;
    Host host;
    auto* section = new ProjectNameSection(host.window.get(), [&](const QString& v) { got << v; });
    QVERIFY(host.show(section, {300, 70}));
    section->entry->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(section->entry, typed);

    // One report per released key, each the trimmed text after that key.
    QCOMPARE(got.size(), typed.size());
    for (qsizetype i = 0; i < typed.size(); ++i) {
        QCOMPARE(got[i], typed.left(i + 1).trimmed());
    }
    QCOMPARE(got.last(), last_reported);
    QCOMPARE(section->get_project_name(), last_reported);

    // A key that changes nothing reports all the same.
    QTest::keyClick(section->entry, Qt::Key_Left);
    QCOMPARE(got.size(), typed.size() + 1);
    QCOMPARE(got.last(), last_reported);
}

// Rows expect tabs, ideographic spaces and no-break spaces at either end to be removed, while
// spaces inside the name and non-ASCII letters are kept.
void SelectorSectionsTest::project_name_reports_trimmed_on_focus_out_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reported");

    QTest::newRow("ascii spaces and tab") << " \tAutumn "
                                          << "Autumn";
    QTest::newRow("ideographic and no-break spaces")
        << QString::fromUtf8("\u3000Herbst\u00a0") << "Herbst";
    QTest::newRow("inner spaces kept") << "  A  B  "
                                       << "A  B";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("emoji and accents")
        << QString::fromUtf8(" Café 🚀 ") << QString::fromUtf8("Café 🚀");
}

void SelectorSectionsTest::project_name_reports_trimmed_on_focus_out() {
    QFETCH(QString, text);
    QFETCH(QString, reported);

    QStringList got;
    Host host;
    auto* section = new ProjectNameSection(host.window.get(), [&](const QString& v) { got << v; });
    auto* other = new QLineEdit(host.window.get());
    QVERIFY(host.show(section, {300, 70}));
    other->setGeometry(0, 80, 100, 30);
    other->show();

    // Setting the text programmatically while the entry has focus reports nothing. Moving focus to
    // the other line edit then reports the trimmed text exactly once.
    section->entry->setFocus(Qt::TabFocusReason);
    section->set_project_name(text);
    QVERIFY(got.isEmpty());
    other->setFocus(Qt::TabFocusReason);
    QCOMPARE(got, QStringList{reported});
    QCOMPARE(section->get_project_name(), reported);
}

// The entry keeps the text exactly as it was set, while the getter returns it trimmed.
void SelectorSectionsTest::project_name_setter_is_quiet_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("read_back");

    QTest::newRow("name") << "Holiday"
                          << "Holiday";
    QTest::newRow("name with spaces") << " Holiday "
                                      << "Holiday";
    QTest::newRow("empty") << ""
                           << "";
}

void SelectorSectionsTest::project_name_setter_is_quiet() {
    QFETCH(QString, name);
    QFETCH(QString, read_back);

    QStringList got;
    QWidget host;
    ProjectNameSection section(&host, [&](const QString& v) { got << v; });
    // A previous name is set first, so the empty row also checks that a name is cleared, and that
    // neither call reports.
    section.set_project_name(QStringLiteral("Something before"));
    section.set_project_name(name);
    QCOMPARE(section.entry->text(), name);
    QCOMPARE(section.get_project_name(), read_back);
    QVERIFY(got.isEmpty());
}

// Checks the label, accessibility texts, placeholder and height, then the border colours. Without
// focus the border is one BORDER column with the BG_INPUT face inside it. With focus both sampled
// columns are BORDER_FOCUS, and the plain border returns when focus leaves.
void SelectorSectionsTest::project_name_placeholder_and_focus_border() {
    Host host;
    auto* section = new ProjectNameSection(host.window.get());
    auto* other = new QLineEdit(host.window.get());
    QVERIFY(host.show(section, {300, 70}));
    other->setGeometry(0, 80, 100, 30);
    other->show();

    QCOMPARE(section->label->text(), QStringLiteral("Project Name"));
    QCOMPARE(section->label->buddy(), section->entry);
    QCOMPARE(section->entry->accessibleName(), QStringLiteral("Project Name"));
    QCOMPARE(section->entry->objectName(), QStringLiteral("project_name_entry"));
    QCOMPARE(section->entry->placeholderText(), QStringLiteral("My YouTube Video"));
    QCOMPARE(section->get_project_name(), QString());
    QCOMPARE(section->entry->height(), theme::PROJECT_NAME_HEIGHT);

    other->setFocus(Qt::TabFocusReason);
    Look look = look_of(section->entry);
    QCOMPARE(look.face, c(theme::BG_INPUT));
    QCOMPARE(look.border_outer, c(theme::BORDER));
    QCOMPARE(look.border_inner, c(theme::BG_INPUT));

    section->entry->setFocus(Qt::TabFocusReason);
    look = look_of(section->entry);
    QCOMPARE(look.border_outer, c(theme::BORDER_FOCUS));
    QCOMPARE(look.border_inner, c(theme::BORDER_FOCUS));

    other->setFocus(Qt::TabFocusReason);
    look = look_of(section->entry);
    QCOMPARE(look.border_outer, c(theme::BORDER));
    QCOMPARE(look.border_inner, c(theme::BG_INPUT));
}

// QTEST_MAIN provides main(), which creates the application object and runs every test slot. The
// .moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(SelectorSectionsTest)
#include "test_selector_sections.moc"
