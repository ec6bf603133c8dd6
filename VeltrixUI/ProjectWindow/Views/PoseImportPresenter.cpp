/*
 * Turns the window's import state into a file dialog and a result alert. Each change of that state
 * calls show(), which compares it with what is already open and opens or closes only what differs.
 * The answers go back into the state: chosen entries start an import, a cancelled dialog ends the
 * choosing, and a closed alert dismisses the result. Because those answers can change the state
 * and so lead to show() again, the order in which members are cleared matters.
 */
#include "VeltrixUI/ProjectWindow/Views/PoseImportPresenter.h"

#include "VeltrixUI/PoseImport/PoseImportFlow.h"
#include "VeltrixUI/PoseImport/PoseImportTexts.h"
#include "VeltrixUI/Shell/PoseImporting.h"
#include "VeltrixUI/Support/AlertContent.h"
#include "VeltrixUI/Support/Views/AlertBox.h"
#include "VeltrixUI/Values/FrontSheet.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace veltrix::ui {

// Needs Qt's own dialog, as the code reaches into its child widgets by their object names. Where a
// name is not found, that adjustment is skipped and the dialog keeps Qt's behaviour.
PoseFileDialog::PoseFileDialog(QWidget* parent) : QFileDialog(parent) {
    setObjectName("poseFileDialog");
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setNameFilter("Zips and PNG Pictures (*.zip *.png)");
    setLabelText(QFileDialog::Accept, "Import");
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Qt names the button "Open" again whenever a folder is selected; it imports that folder here.
    if (auto* buttons = findChild<QDialogButtonBox*>("buttonBox")) {
        const auto keepLabel = [buttons] {
            if (QPushButton* confirm = buttons->button(QDialogButtonBox::Open)) confirm->setText("Import");
        };
        if (auto* typed = findChild<QLineEdit*>("fileNameEdit"))
            connect(typed, &QLineEdit::textChanged, this, keepLabel);
        connect(this, &QFileDialog::currentChanged, this, keepLabel);
    }
}

// Confirms files and folders alike. An empty name field, or names that match nothing on disk,
// leaves the dialog open; if only some of the entries exist, those are handed over.
void PoseFileDialog::accept() {
    const QLineEdit* typed = findChild<QLineEdit*>("fileNameEdit");
    if (typed && typed->text().trimmed().isEmpty()) return;
    QStringList entries;
    for (const QString& entry : selectedFiles())
        if (QFileInfo::exists(entry)) entries.push_back(entry);
    if (entries.isEmpty()) return;
    // Emitted before the dialog closes, so the receiver has ended the choosing by the time
    // finished arrives. QDialog::accept() is called directly to pass over QFileDialog's version.
    emit entriesChosen(entries);
    QDialog::accept();
}

// Calls show() at once, since the state may already ask for a dialog before the first change
// signal. The imports object is held by reference and has to outlive this presenter.
PoseImportPresenter::PoseImportPresenter(PoseImporting& imports, QWidget* window)
    : QObject(window), imports_(imports), window_(window) {
    connect(&imports_.poseImportEvents(), &PoseImportEvents::poseImportChanged, this, &PoseImportPresenter::show);
    show();
}

void PoseImportPresenter::show() {
    const PoseImportFlow& flow = imports_.poseImport();
    // dialog_ turns null by itself when the dialog is deleted, so the test keeps repeated changes
    // from opening a second one.
    if (flow.choosing && !dialog_) {
        auto* dialog = new PoseFileDialog(window_);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        connect(dialog, &PoseFileDialog::entriesChosen, this, [this](const QStringList& entries) {
            std::vector<std::filesystem::path> urls;
            for (const QString& entry : entries) urls.push_back(entry.toStdString());
            PoseImportFlow closed = imports_.poseImport();
            // Choosing ends before the import starts, so changes made by the import do not find
            // the flag still set.
            closed.choosing = false;
            imports_.setPoseImport(closed);
            imports_.importPoses(std::move(urls), false);
        });
        // Comes for confirming and cancelling both. After a confirm the flag is already off; after
        // a cancel it must be cleared here, or the next change would open the dialog again.
        connect(dialog, &QDialog::finished, this, [this] {
            if (imports_.poseImport().choosing) {
                PoseImportFlow closed = imports_.poseImport();
                closed.choosing = false;
                imports_.setPoseImport(closed);
            }
        });
        // Queued, so that the refresh runs once the dialog has finished closing.
        connect(dialog, &QDialog::finished, &FrontSheet::shared(), &FrontSheet::refresh, Qt::QueuedConnection);
        dialog_ = dialog;
        dialog->open();
        FrontSheet::shared().refresh();
    }
    const auto closeAlert = [this] {
        QMessageBox* old = alert_;
        // Cleared before done(), which emits finished: the handler below then sees that alert_ is
        // no longer its box and does not dismiss the result.
        alert_ = nullptr;
        if (old) old->done(0);
    };
    if (!flow.question) {
        alertFor_.clear();
        closeAlert();
        return;
    }
    const std::string id = identity(*flow.question);
    // The same result is already on screen, so an unrelated change of state leaves its alert
    // standing.
    if (alert_ && alertFor_ == id) return;
    closeAlert();
    alertFor_ = id;
    alert_ = AlertBox::open(
        window_,
        AlertContent::notice(PoseImportTexts::resultTitle(*flow.question),
                             PoseImportTexts::resultMessage(*flow.question), AlertContent::Kind::information),
        "poseImportResult");
    QMessageBox* box = alert_;
    connect(box, &QMessageBox::finished, this, [this, box] {
        // Closed however: the result has been seen, unless another replaced it.
        if (alert_ != box) return;
        // Cleared first, so that a show() brought on by the dismissal finds no alert left to
        // close.
        alert_ = nullptr;
        imports_.dismissPoseImportResult();
    });
}

}  // namespace veltrix::ui
