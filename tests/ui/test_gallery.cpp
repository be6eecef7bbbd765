// The gallery of the current pack in the window: tiles in batch order as the images arrive,
// failures with their messages, cleared by a new batch, reached with the keyboard, opened in
// the desktop's viewer; beside the settings where there is room, behind "Preview" where not.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QAccessible>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/providers/exceptions.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/folder_picker.h"
#include "ui/components/gallery_section.h"
#include "ui/components/image_gallery.h"
#include "ui/components/preview_window.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/gallery_model.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"
#include "window_fixture.h"

namespace fs = std::filesystem;
using orvanta::test::AdapterCall;
using orvanta::test::Gate;
using orvanta::test::ScriptedService;
using orvanta::test::WindowHarness;
using orvanta::ui::GalleryModel;
using orvanta::ui::ImageGallery;
using orvanta::ui::MainWindow;
using TileState = GalleryModel::TileState;

namespace {

constexpr int AFTER_HOLD_MS = MainWindow::COMPLETION_HOLD_MS + 5000;
const char* const REFUSED = "Prompt refused by the service.";

std::string png_bytes() {
    QImage image(QSize(160, 90), QImage::Format_RGB32);
    image.fill(QColor(0x33, 0x66, 0x99));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

void write_png(const AdapterCall& call, const std::string& bytes) {
    std::ofstream(call.output_path, std::ios::binary) << bytes;
}

}  // namespace

class GalleryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        orvanta::ui::install_font_substitutes();
        png = png_bytes();
    }
    void init() { harness = std::make_unique<WindowHarness>(); }
    void cleanup() {
        if (gate) {
            gate->open();
        }
        delete window;
        window = nullptr;
        harness.reset();
        gate.reset();
    }

    void tiles_appear_in_batch_order_as_images_are_saved();
    void a_new_batch_clears_the_gallery();
    void arrows_move_between_tiles_and_enter_opens_a_saved_image();
    void the_minimum_size_offers_preview_instead();
    void a_roomy_window_shows_the_gallery_between_the_key_and_the_button();
    void retrying_failed_images_fills_their_tiles();
    void the_gallery_follows_the_newest_image_until_the_user_looks_elsewhere();

  private:
    // B is refused while `refusing`; the prompt `hold` waits for the gate.
    void script(const std::string& hold = {}) {
        gate = std::make_shared<Gate>();
        harness->service = std::make_shared<ScriptedService>(
            [this, hold, gate = gate](const AdapterCall& call, int) {
                if (call.prompt == hold) {
                    gate->wait();
                }
                if (refusing && call.prompt == "B") {
                    throw orvanta::ImageGenerationError(REFUSED);
                }
                write_png(call, png);
            });
    }
    // The window at `size`, as the placement saved last time puts it.
    void open_window(QSize size, const QString& prompts = QStringLiteral("A\n\nB\n\nC")) {
        fs::create_directories(harness->settings_file().parent_path());
        std::ofstream(harness->settings_file())
            << "{\"window_geometry\": {\"width\": " << size.width()
            << ", \"height\": " << size.height() << ", \"x\": 0, \"y\": 0}}";
        window = new MainWindow(harness->services());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(window->size(), size);
        window->prompt_input->set_prompts_text(prompts);
        window->settings_panel->api_key->set_api_key(QStringLiteral("sk-typed"));
    }
    void click(QWidget* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    void run_to_idle() {
        click(window->settings_panel->create_button->button);
        QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
    }
    GalleryModel* model() const { return window->gallery_model(); }
    ImageGallery* inline_gallery() const {
        return window->settings_panel->gallery_section->gallery;
    }
    TileState state(int row) const {
        return static_cast<TileState>(model()->index(row).data(GalleryModel::StateRole).toInt());
    }
    QString text(int row, int role) const { return model()->index(row).data(role).toString(); }
    fs::path pack() const { return harness->service->calls().front().output_path.parent_path(); }
    QString image_path(const char* name) const {
        return QString::fromStdString((pack() / name).string());
    }

    std::unique_ptr<WindowHarness> harness;
    std::shared_ptr<Gate> gate;
    std::atomic<bool> refusing{true};
    std::string png;
    MainWindow* window = nullptr;
};

void GalleryTest::tiles_appear_in_batch_order_as_images_are_saved() {
    script("B");
    open_window({1920, 1080});
    QCOMPARE(model()->rowCount(), 0);
    click(window->settings_panel->create_button->button);

    // One tile per image at once; the first saved while the second is still on its way.
    QCOMPARE(model()->rowCount(), 3);
    QTRY_COMPARE(state(0), TileState::saved);
    QCOMPARE(state(1), TileState::waiting);
    QCOMPARE(state(2), TileState::waiting);
    QCOMPARE(text(0, Qt::AccessibleTextRole), QStringLiteral("Image 1 of 3, saved"));
    QCOMPARE(text(1, Qt::AccessibleTextRole), QStringLiteral("Image 2 of 3, waiting"));
    // The shown gallery paints the saved tile, and its thumbnail arrives.
    QVERIFY(window->settings_panel->gallery_shown());
    QTRY_VERIFY(!model()->index(0).data(GalleryModel::ThumbnailRole).value<QImage>().isNull());
    QCOMPARE(model()->index(0).data(GalleryModel::ThumbnailRole).value<QImage>().size(),
             QSize(96, 54));

    gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
    QCOMPARE(state(1), TileState::failed);
    QCOMPARE(state(2), TileState::saved);
    QCOMPARE(text(1, Qt::AccessibleTextRole),
             QStringLiteral("Image 2 of 3, failed: ") + QLatin1String(REFUSED));
    QCOMPARE(text(1, Qt::AccessibleDescriptionRole), QLatin1String(REFUSED));
    QVERIFY(text(1, Qt::ToolTipRole).contains(QLatin1String(REFUSED)));
    QVERIFY(text(2, Qt::ToolTipRole).contains(QStringLiteral("C")));
    QCOMPARE(text(2, GalleryModel::FileRole), image_path("image_003.png"));
    QCOMPARE(window->settings_panel->gallery_section->summary->text(),
             QStringLiteral("2 of 3 saved, 1 failed"));

    // What a screen reader hears for the tiles of the view.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(inline_gallery());
    QVERIFY(view != nullptr);
    QStringList names;
    for (int i = 0; i < view->childCount(); ++i) {
        names << view->child(i)->text(QAccessible::Name);
    }
    QVERIFY2(names.contains(QStringLiteral("Image 1 of 3, saved")), qPrintable(names.join('|')));
    QVERIFY(names.contains(QStringLiteral("Image 2 of 3, failed: ") + QLatin1String(REFUSED)));
}

void GalleryTest::a_new_batch_clears_the_gallery() {
    script("Y");
    open_window({1920, 1080});
    run_to_idle();
    QCOMPARE(model()->rowCount(), 3);
    QCOMPARE(model()->saved_count(), 2);

    window->prompt_input->set_prompts_text(QStringLiteral("X\n\nY"));
    click(window->settings_panel->create_button->button);
    // The last pack's tiles are gone the moment the new batch starts.
    QCOMPARE(model()->rowCount(), 2);
    QCOMPARE(state(0), TileState::waiting);
    QCOMPARE(state(1), TileState::waiting);
    QVERIFY(model()->index(0).data(GalleryModel::ThumbnailRole).value<QImage>().isNull());
    QCOMPARE(window->settings_panel->gallery_section->summary->text(),
             QStringLiteral("0 of 2 saved"));
    QTRY_COMPARE(state(0), TileState::saved);
    gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
    QCOMPARE(model()->saved_count(), 2);
    // The gallery keeps the last pack after its batch.
    QCOMPARE(model()->rowCount(), 2);
}

void GalleryTest::arrows_move_between_tiles_and_enter_opens_a_saved_image() {
    script();
    open_window({1920, 1080});
    run_to_idle();
    ImageGallery* gallery = inline_gallery();
    gallery->setFocus();
    gallery->setCurrentIndex(model()->index(0));
    QTest::keyClick(gallery, Qt::Key_Right);
    QCOMPARE(gallery->currentIndex().row(), 1);
    // A failed image has nothing to open.
    QTest::keyClick(gallery, Qt::Key_Return);
    QVERIFY(harness->opener->opened_files.isEmpty());
    QTest::keyClick(gallery, Qt::Key_Right);
    QCOMPARE(gallery->currentIndex().row(), 2);
    QTest::keyClick(gallery, Qt::Key_Enter);
    QCOMPARE(harness->opener->opened_files, QStringList{image_path("image_003.png")});
    QTest::keyClick(gallery, Qt::Key_Left);
    QTest::keyClick(gallery, Qt::Key_Left);
    QCOMPARE(gallery->currentIndex().row(), 0);
    // A double-click opens the tile under the pointer.
    const QPoint first = gallery->visualRect(model()->index(0)).center();
    // As the system delivers one: a click, then the second press as a double-click.
    QTest::mouseClick(gallery->viewport(), Qt::LeftButton, {}, first);
    QVERIFY(harness->opener->opened_files.size() == 1);
    QTest::mouseDClick(gallery->viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(harness->opener->opened_files.size(), 2);
    QCOMPARE(harness->opener->opened_files.last(), image_path("image_001.png"));
    // Nothing was handed to the file manager.
    QVERIFY(harness->opener->opened.isEmpty());
}

void GalleryTest::the_minimum_size_offers_preview_instead() {
    script();
    open_window({orvanta::theme::MIN_WIDTH, orvanta::theme::MIN_HEIGHT});
    auto* picker = window->settings_panel->folder_picker;
    QTRY_VERIFY(picker->preview_button->isVisible());
    QVERIFY(!window->settings_panel->gallery_shown());
    // Beside the other folder buttons, and nothing to preview yet.
    QCOMPARE(picker->preview_button->text(), QStringLiteral("Preview"));
    QCOMPARE(picker->preview_button->y(), picker->open_button->y());
    QVERIFY(picker->preview_button->x() > picker->open_button->x());
    QVERIFY(!picker->preview_button->isEnabled());
    const QRect open_before = picker->open_button->geometry();
    const QRect key_before = window->settings_panel->api_key->geometry();

    run_to_idle();
    QVERIFY(picker->preview_button->isEnabled());
    // "Retry failed (1)" sits right beside "Open Folder", "Preview" after it.
    QVERIFY(picker->retry_button->isVisible());
    QCOMPARE(picker->retry_button->x(),
             picker->open_button->geometry().right() + 1 + orvanta::theme::FOLDER_BUTTON_GAP);
    QVERIFY(picker->preview_button->x() > picker->retry_button->geometry().right());
    QCOMPARE(picker->open_button->geometry(), open_before);
    QCOMPARE(window->settings_panel->api_key->geometry(), key_before);

    click(picker->preview_button);
    orvanta::ui::PreviewWindow* preview = window->preview_window();
    QVERIFY(preview != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QVERIFY(preview->isWindow());
    QCOMPARE(preview->section->gallery->model(), model());
    QCOMPARE(preview->section->gallery->model()->rowCount(), 3);
    QVERIFY(preview->minimumWidth() < preview->width());
    // The window's tiles open like the inline ones.
    ImageGallery* gallery = preview->section->gallery;
    gallery->setFocus();
    gallery->setCurrentIndex(model()->index(0));
    QTest::keyClick(gallery, Qt::Key_Return);
    QCOMPARE(harness->opener->opened_files, QStringList{image_path("image_001.png")});
    // A second click brings the same window back.
    preview->close();
    click(picker->preview_button);
    QCOMPARE(window->preview_window(), preview);
    QTRY_VERIFY(preview->isVisible());
}

void GalleryTest::a_roomy_window_shows_the_gallery_between_the_key_and_the_button() {
    script();
    open_window({1920, 1080});
    auto* panel = window->settings_panel;
    QTRY_VERIFY(panel->gallery_shown());
    QVERIFY(!panel->folder_picker->preview_button->isVisible());
    QTRY_VERIFY(panel->gallery_section->isVisible());
    // Below the API key row, above the create button, and the form does not scroll.
    const QRect key = panel->api_key->geometry();
    const QRect section = panel->gallery_section->geometry();
    QVERIFY(section.top() > key.bottom());
    QVERIFY(section.height() >= orvanta::ui::GallerySection::one_row_height());
    QCOMPARE(panel->form_scroll->verticalScrollBar()->maximum(), 0);
    QVERIFY(panel->gallery_section->mapTo(panel, QPoint(0, section.height())).y() <=
            panel->action_footer->y());

    // Shrunk to the minimum, the gallery gives way to "Preview"; grown again, it returns.
    window->showNormal();
    window->resize(orvanta::theme::MIN_WIDTH, orvanta::theme::MIN_HEIGHT);
    QTRY_VERIFY(panel->folder_picker->preview_button->isVisible());
    QVERIFY(!panel->gallery_shown());
    // The minimum size is too short for the whole form: its rows close up, the key row right
    // under the folder's as ever, whatever became of the gallery.
    QVERIFY(panel->is_compact());
    QCOMPARE(panel->api_key->geometry().top(), panel->folder_picker->geometry().bottom() + 1 +
                                                   orvanta::theme::COMPACT_SETTINGS_ROW_GAP);
    window->resize(1920, 1080);
    QTRY_VERIFY(panel->gallery_shown());
    QVERIFY(!panel->folder_picker->preview_button->isVisible());
    QCOMPARE(panel->api_key->geometry().top(), key.top());
}

void GalleryTest::retrying_failed_images_fills_their_tiles() {
    script();
    open_window({1920, 1080});
    run_to_idle();
    QCOMPARE(state(1), TileState::failed);
    QTRY_VERIFY(!model()->index(0).data(GalleryModel::ThumbnailRole).value<QImage>().isNull());
    const qint64 first =
        model()->index(0).data(GalleryModel::ThumbnailRole).value<QImage>().cacheKey();

    refusing = false;
    click(window->settings_panel->folder_picker->retry_button);
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
    QCOMPARE(model()->rowCount(), 3);
    QCOMPARE(state(0), TileState::saved);
    QCOMPARE(state(1), TileState::saved);
    QCOMPARE(state(2), TileState::saved);
    QCOMPARE(text(1, GalleryModel::FileRole), image_path("image_002.png"));
    // The images that were already there kept their thumbnails.
    QCOMPARE(model()->index(0).data(GalleryModel::ThumbnailRole).value<QImage>().cacheKey(), first);
}

void GalleryTest::the_gallery_follows_the_newest_image_until_the_user_looks_elsewhere() {
    script("P60");
    QStringList prompts;
    for (int i = 1; i <= 80; ++i) {
        prompts << QStringLiteral("P%1").arg(i);
    }
    open_window({1920, 1080}, prompts.join(QStringLiteral("\n\n")));
    ImageGallery* gallery = inline_gallery();
    click(window->settings_panel->create_button->button);
    QTRY_COMPARE(state(58), TileState::saved);
    // Far below the first rows by now, and the newest image is in sight.
    QVERIFY(gallery->verticalScrollBar()->value() > 0);
    QVERIFY(gallery->viewport()->rect().intersects(gallery->visualRect(model()->index(58))));

    // The user goes back to the first image; the rest of the batch leaves the view there.
    gallery->setFocus();
    QTest::keyClick(gallery, Qt::Key_Home);
    QCOMPARE(gallery->currentIndex().row(), 0);
    QCOMPARE(gallery->verticalScrollBar()->value(), 0);
    gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
    QCOMPARE(model()->saved_count(), 80);
    QCOMPARE(gallery->verticalScrollBar()->value(), 0);

    // A new batch follows again from the top.
    QVERIFY(gallery->is_following() == false);
    window->prompt_input->set_prompts_text(prompts.join(QStringLiteral("\n\n")));
    click(window->settings_panel->create_button->button);
    QVERIFY(gallery->is_following());
    QCOMPARE(gallery->verticalScrollBar()->value(), 0);
    gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(!window->is_generating(), AFTER_HOLD_MS);
    QVERIFY(gallery->verticalScrollBar()->value() > 0);
}

QTEST_MAIN(GalleryTest)
#include "test_gallery.moc"
