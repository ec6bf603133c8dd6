#pragma once
// One row of the Import Poses sheet: picture, name, what was found, the
// replace and doubt notes, the tick, and for detected frames the corner
// check (picture, doubts and notes, the corner table, "Use the Corners
// Found"). Every edit goes straight into the model's row.

#include "VeltrixUI/PoseImport/PoseImportModel.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace veltrix::ui {

class PosePicture;
class WrappedLabel;

class PoseCheck : public QWidget {
    Q_OBJECT
public:
    PoseCheck(PoseImportModel& model, const std::string& id, QWidget* parent = nullptr);
    void refresh();
    PosePicture* picture() const { return picture_; }

private:
    void commit(std::size_t corner, bool x, QLineEdit* field);

    PoseImportModel& model_;
    std::string id_;
    PosePicture* picture_;
    std::vector<std::pair<QLineEdit*, QLineEdit*>> fields_;
    QPushButton* reset_;
};

class PoseImportRow : public QWidget {
    Q_OBJECT
public:
    PoseImportRow(PoseImportModel& model, const std::string& id, QWidget* parent = nullptr);
    // Loads the fonts a row sets its text in, so the first rows after a scan
    // only lay out: for the idle main thread while a scan works.
    static void loadFonts();
    // Reads the row, whether its name is taken and the destination again.
    void refresh();
    const std::string& id() const { return id_; }
    PosePicture* picture() const { return picture_; }
    // None until the corner check is first opened.
    PoseCheck* check() const { return check_; }

private:
    void edit(const std::function<void(PoseImportModel::Row&)>& change);

    PoseImportModel& model_;
    std::string id_;
    PosePicture* picture_;
    QLineEdit* name_;
    QWidget* replaceNote_;
    QLabel* replaceText_;
    QCheckBox* included_;
    QToolButton* group_ = nullptr;
    PoseCheck* check_ = nullptr;
    bool looking_ = false;
};

}  // namespace veltrix::ui
