/*
 * Opens a folder dialog without blocking and hands the chosen folder to the caller's action
 * through fileSelected. The dialog deletes itself on closing, and the QPointer behind current()
 * then turns null by itself.
 */
#include "VeltrixUI/Welcome/Views/ProjectPicker.h"

#include "VeltrixUI/Values/FrontSheet.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace veltrix::ui::ProjectPicker {

namespace {
QPointer<QFileDialog>& shown() {
    static QPointer<QFileDialog> dialog;
    return dialog;
}
}  // namespace

QFileDialog* choose(std::function<void(const std::filesystem::path&)> action) {
    QWidget* key = QApplication::activeWindow();
    // With no active window, or with a sheet already up, the dialog gets no parent and stands
    // alone.
    const bool asSheet = key && !FrontSheet::shared().isUp();
    auto* dialog = new QFileDialog(asSheet ? key : nullptr, message);
    dialog->setObjectName("projectPicker");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, "Open");
    if (asSheet) dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [action = std::move(action)](const QString& folder) {
        if (!folder.isEmpty() && action) action(folder.toStdString());
    });
    // Queued, so FrontSheet refreshes on a later turn of the event loop, not in the middle of the
    // dialog's closing.
    QObject::connect(dialog, &QDialog::finished, &FrontSheet::shared(), &FrontSheet::refresh, Qt::QueuedConnection);
    shown() = dialog;
    dialog->open();
    FrontSheet::shared().refresh();
    return dialog;
}

QFileDialog* current() { return shown(); }

}  // namespace veltrix::ui::ProjectPicker
