#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QString>

#include "core/files/reference_images.h"
#include "platform/dialogs.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace orvanta::ui {

// A reference image as the window holds it: read and checked, with its small picture.
struct ReferenceEntry {
    ReferenceImage image;
    QImage thumbnail;
};

// "Reference images": the images sent with every prompt of the next pack, each shown small
// with a button that removes it, "Add…" for one more, and whether the pack's first image goes
// with the others too. Window-modal (open(), no event loop of its own); reports through
// `chosen` when OK is pressed, and Cancel changes nothing.
//
// The dialog reads no file: "Add…" hands the chosen path to `check`, which reads and checks it
// elsewhere and answers with add_checked() or refuse(); "Add…" waits meanwhile.
class ReferenceImagesDialog : public QDialog {
    Q_OBJECT
  public:
    using CheckFile = std::function<void(const QString& path)>;

    ReferenceImagesDialog(QWidget* owner, std::vector<ReferenceEntry> references, bool anchor_first,
                          std::shared_ptr<platform::FileDialogs> files, CheckFile check);

    // Who reads the files "Add…" chooses (a dialog must exist before its reader can name it).
    void set_check(CheckFile check) { _check = std::move(check); }

    // The answers to `check`.
    void add_checked(ReferenceEntry entry);
    void refuse(const QString& message);

    const std::vector<ReferenceEntry>& references() const { return _references; }

    QPushButton* add_button = nullptr;
    QCheckBox* anchor_first = nullptr;
    // Why the last file was refused; empty otherwise.
    QLabel* note = nullptr;
    QPushButton* ok_button = nullptr;
    QPushButton* cancel_button = nullptr;
    // One per reference, in order.
    std::vector<QPushButton*> remove_buttons;

  Q_SIGNALS:
    void chosen(const std::vector<orvanta::ui::ReferenceEntry>& references, bool anchor_first);

  private:
    void _on_add();
    void _remove(std::size_t index);
    void _show_references();

    std::shared_ptr<platform::FileDialogs> _files;
    CheckFile _check;
    std::vector<ReferenceEntry> _references;
    bool _checking = false;
    QWidget* _strip = nullptr;
    QHBoxLayout* _strip_layout = nullptr;
};

}  // namespace orvanta::ui
