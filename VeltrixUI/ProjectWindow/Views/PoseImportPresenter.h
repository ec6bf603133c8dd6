#pragma once
// The project window's pose import outside the sheet: the file dialog while
// the window's import is choosing, and the alert that says what an import put
// in. Both window-modal and opened, never exec'd.

#include <QFileDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <string>

class QMessageBox;

namespace veltrix::ui {

class PoseImporting;

// Picks files and folders together: its confirm hands over every selected
// entry, where Qt's own dialog would open a selected folder instead.
class PoseFileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit PoseFileDialog(QWidget* parent);
    void accept() override;

signals:
    void entriesChosen(const QStringList& entries);
};

class PoseImportPresenter : public QObject {
    Q_OBJECT
public:
    PoseImportPresenter(PoseImporting& imports, QWidget* window);

    PoseFileDialog* dialog() const { return dialog_; }
    QMessageBox* alert() const { return alert_; }

private:
    void show();

    PoseImporting& imports_;
    QWidget* window_;
    QPointer<PoseFileDialog> dialog_;
    QPointer<QMessageBox> alert_;
    std::string alertFor_;
};

}  // namespace veltrix::ui
