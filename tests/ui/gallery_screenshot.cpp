// A maximized window on a real X server (with a window manager, so maximizing is real) after a
// batch of 12 images of which 3 failed, saved as a picture in the folder given as the only
// argument. Fails when the gallery is not beside the settings or its tiles do not show.

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "core/providers/exceptions.h"
#include "ui/components/api_key.h"
#include "ui/components/create_button.h"
#include "ui/components/gallery_section.h"
#include "ui/components/image_gallery.h"
#include "ui/components/prompt_input.h"
#include "ui/components/settings_panel.h"
#include "ui/gallery_model.h"
#include "ui/main_window.h"
#include "ui/style_sheets.h"
#include "ui/theme.h"
#include "window_fixture.h"

namespace theme = orvanta::theme;
using orvanta::ui::GalleryModel;

namespace {

// Counts checks that did not hold; each check reports and lets the run go on, so the picture is
// still saved, and main returns 1 when this is non-zero.
int failures = 0;

void fail(const char* what) {
    std::fprintf(stderr, "FAIL: %s\n", what);
    ++failures;
}

// A 1024 x 576 picture with a gradient of its own hue, like a generated landscape.
std::string picture(int n) {
    // The hue steps by 29 degrees per n, so the 12 pictures differ in colour; the ellipse's centre
    // sits at y 600, below the 576-pixel image, so only its top part shows, and it moves 50 px
    // right per n.
    QImage image(1024, 576, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 576);
    sky.setColorAt(0, QColor::fromHsv((n * 29) % 360, 120, 250));
    sky.setColorAt(1, QColor::fromHsv((n * 29 + 40) % 360, 200, 90));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor::fromHsv((n * 29 + 180) % 360, 160, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(200 + n * 50, 600), 500, 260);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The PNG is encoded into memory, and these bytes are what the scripted service later writes
    // out for the matching prompt.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    // Exit status 2 marks a wrong invocation, and 1 marks a failed check or a folder that could
    // not be made.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    orvanta::ui::install_font_substitutes();
    orvanta::ui::apply_dark_appearance(app);
    const QString out = QString::fromLocal8Bit(argv[1]);
    // A fresh build folder has no artifacts folder until a picture is saved into it.
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "FAIL: cannot make %s\n", qPrintable(out));
        return 1;
    }

    const QStringList prompts = {
        QStringLiteral("A misty pine forest at dawn"),
        QStringLiteral("A lighthouse on a cliff in a storm"),
        QStringLiteral("A desert canyon under a violet sky"),
        QStringLiteral("A cosy reading nook with rain on the window"),
        QStringLiteral("A neon city street at night"),
        QStringLiteral("A field of sunflowers in late summer"),
        QStringLiteral("A snowy mountain cabin"),
        QStringLiteral("An underwater coral garden"),
        QStringLiteral("A hot air balloon over a valley"),
        QStringLiteral("A quiet harbour with fishing boats"),
        QStringLiteral("An autumn park with a red bridge"),
        QStringLiteral("A glass greenhouse full of ferns"),
    };
    std::map<std::string, std::string> pictures;
    for (int i = 0; i < prompts.size(); ++i) {
        pictures[prompts[i].toStdString()] = picture(i);
    }
    // Prompts 3, 7 and 10 are refused, which gives the batch of 12 its 3 failed tiles; tile 3 is
    // the one sampled for the failure fill at the end.
    const std::set<std::string> refused = {prompts[3].toStdString(), prompts[7].toStdString(),
                                           prompts[10].toStdString()};

    orvanta::test::WindowHarness harness;
    harness.service = std::make_shared<orvanta::test::ScriptedService>(
        [&](const orvanta::test::AdapterCall& call, int) {
            if (refused.count(call.prompt) != 0) {
                throw orvanta::ImageGenerationError(
                    "The service declined this prompt under its content policy.");
            }
            std::ofstream(call.output_path, std::ios::binary) << pictures.at(call.prompt);
        });
    auto* window = new orvanta::ui::MainWindow(harness.services());
    window->showMaximized();
    // A width more than 200 px above the minimum is taken as the sign that the window was really
    // maximized.
    if (!QTest::qWaitForWindowExposed(window) ||
        !QTest::qWaitFor([&] { return window->width() > theme::MIN_WIDTH + 200; })) {
        fail("the window was not maximized");
    }
    // The prompts are joined with blank lines, and all_shown waits for 12 rows, one per prompt.
    window->prompt_input->set_prompts_text(prompts.join(QStringLiteral("\n\n")));
    window->settings_panel->api_key->set_api_key(QStringLiteral("sk-or-v1-0123456789abcdef"));
    window->settings_panel->create_button->button->click();
    GalleryModel* model = window->gallery_model();
    // The batch counts as done only when generation has stopped, all 12 rows exist and each saved
    // tile has a thumbnail; tiles in any other state are not checked for one.
    const auto all_shown = [&] {
        if (window->is_generating() || model->rowCount() != 12) {
            return false;
        }
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            if (static_cast<GalleryModel::TileState>(index.data(GalleryModel::StateRole).toInt()) ==
                    GalleryModel::TileState::saved &&
                index.data(GalleryModel::ThumbnailRole).value<QImage>().isNull()) {
                return false;
            }
        }
        return true;
    };
    // Waits up to 20 s for the whole batch; on timeout the run goes on, so the picture still shows
    // whatever state was reached.
    if (!QTest::qWaitFor(all_shown, 20000)) {
        fail("the batch or its thumbnails never finished");
    }
    if (!window->settings_panel->gallery_shown()) {
        fail("the maximized window does not show the gallery");
    }
    // The grab covers the window's own area, so its pixels are in window coordinates.
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    const QString file = out + QStringLiteral("/gallery_maximized.png");
    if (!shot.save(file)) {
        fail("cannot save the picture");
    }
    std::printf("saved %s (%dx%d)\n", qPrintable(file), shot.width(), shot.height());

    // A saved tile shows its picture; a failed one the failure fill.
    const QImage image = shot.toImage();
    auto* gallery = window->settings_panel->gallery_section->gallery;
    // visualRect is in the gallery viewport's coordinates; mapping it into the window lines it up
    // with the grabbed picture.
    const auto centre_of = [&](int row) {
        return gallery->viewport()->mapTo(window, gallery->visualRect(model->index(row)).center());
    };
    // A pixel of the elevated background at the first tile's centre means its thumbnail was not
    // drawn.
    if (image.pixelColor(centre_of(0)) == QColor(theme::BG_ELEVATED)) {
        fail("the first tile shows no thumbnail");
    }
    // Row 3 holds the first refused prompt; its colour is sampled 30 px below the tile's centre,
    // and the actual colour is printed when it differs.
    const QPoint failed_tile = centre_of(3) + QPoint(0, 30);
    if (image.pixelColor(failed_tile) != QColor(theme::GALLERY_FAILED_FILL)) {
        std::fprintf(stderr, "failed tile is %s\n",
                     qPrintable(image.pixelColor(failed_tile).name()));
        fail("the fourth tile is not marked as failed");
    }
    // The window was made with new and has no parent, so it is deleted here, before the
    // application object goes away at return.
    delete window;
    return failures == 0 ? 0 : 1;
}
