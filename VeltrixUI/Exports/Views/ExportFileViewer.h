#pragma once
// One exported picture at full size on the window's export stage, with a
// bar along its foot (the name cut in the middle, where it lies, the zoom
// control). The picture is decoded off the main thread, converted once;
// the arrows step through the folder, Escape goes back to the browser and
// "z" toggles actual size. One viewer follows the path from file to file.

#include "VeltrixUI/Support/Task.h"
#include "VeltrixUI/TemplateDesign/Views/StageBar.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;

namespace veltrix::ui {

class DetailFocusOwner;
class ElidedLabel;
class ExportBrowsing;
class StageContent;
class StageView;
class WindowStages;
class WindowState;
class ZoomControl;

class ExportFileViewer : public QWidget {
    Q_OBJECT
public:
    ExportFileViewer(WindowState& state, ExportBrowsing& browsing, WindowStages& stages, const QUrl& file,
                     DetailFocusOwner& focus, QWidget* parent = nullptr);
    ~ExportFileViewer() override;

    const QUrl& file() const { return file_; }
    StageView& stage() const { return *stage_; }
    StageContent& content() const { return *content_; }
    ElidedLabel& nameLabel() const { return *name_; }
    QLabel& placeLabel() const { return *place_; }
    // Why the file is not on the stage; hidden while it is.
    QLabel& noteLabel() const { return *note_; }
    bool isLoading() const { return load_.isRunning(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void followPath();
    void showFile(const QUrl& file);
    void showContentSize();
    void placeBar();
    void placeNote();

    WindowState& state_;
    ExportBrowsing& browsing_;
    WindowStages& stages_;
    QUrl file_;
    QPointer<DetailFocusOwner> focus_;
    StageView* stage_;
    StageContent* content_;
    StageBar* bar_;
    ElidedLabel* name_;
    QLabel* place_;
    QLabel* note_;
    ZoomControl* zoom_;
    std::optional<QSize> pixels_;
    TaskSlot load_{this};
};

}  // namespace veltrix::ui
