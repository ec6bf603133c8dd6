#pragma once
// The inspectors the inspector column's routers place but other areas make:
// a capture's, an exported folder's, a device slot's, a capture state's, a
// flow step's, and the template inspector's source row and frame settings.
// Each area registers its maker here as it lands; until then its place
// shows an inspector placeholder that says it cannot be shown yet (the
// source row's place stays empty).

#include <functional>
#include <string>

class QString;
class QWidget;

namespace veltrix {
struct Cell;
}

namespace veltrix::ui {

class CaptureShowing;
class EditorModels;
class ExportBrowsing;
class ExportsStore;
class FilesStore;
class FlowEditorModel;
class QuickLookControl;
class RunRequests;
class RunsStore;
class TemplateEditorModel;
class WindowState;
struct TemplateInspectorInputs;

class InspectorFactories {
public:
    using Capture = std::function<QWidget*(WindowState&, CaptureShowing&, RunRequests&, QuickLookControl&, FilesStore&,
                                           RunsStore&, const std::string& set, const Cell&)>;
    // Shows another cell of its set in an inspector the capture maker made; false for any other widget.
    using ShowCapture = std::function<bool(QWidget* shown, const Cell&)>;
    // An exported folder, a device slot or a capture state, by name.
    using ExportFolderMaker =
        std::function<QWidget*(WindowState&, ExportBrowsing&, ExportsStore&, const std::string& name)>;
    using DeviceMaker = std::function<QWidget*(FilesStore&, const std::string& name)>;
    using StateMaker = std::function<QWidget*(FilesStore&, RunsStore&, EditorModels&, const std::string& name)>;
    using FlowStep = std::function<QWidget*(FlowEditorModel&)>;
    using TemplateSource = std::function<QWidget*(TemplateEditorModel&)>;
    using FrameSettings = std::function<QWidget*(TemplateEditorModel&, const TemplateInspectorInputs&)>;

    static InspectorFactories& shared();

    void setCapture(Capture make) { capture_ = std::move(make); }
    void setShowCapture(ShowCapture show) { showCapture_ = std::move(show); }
    void setExportFolder(ExportFolderMaker make) { exportFolder_ = std::move(make); }
    void setDevice(DeviceMaker make) { device_ = std::move(make); }
    void setState(StateMaker make) { state_ = std::move(make); }
    void setFlowStep(FlowStep make) { flowStep_ = std::move(make); }
    void setTemplateSource(TemplateSource make) { templateSource_ = std::move(make); }
    void setFrameSettings(FrameSettings make) { frameSettings_ = std::move(make); }

    QWidget* capture(WindowState& state, CaptureShowing& captures, RunRequests& runs, QuickLookControl& quickLook,
                     FilesStore& files, RunsStore& runStore, const std::string& set, const Cell& cell) const;
    // False when `shown` cannot show that cell: a new inspector is made then.
    bool showCapture(QWidget* shown, const Cell& cell) const {
        return showCapture_ && shown && showCapture_(shown, cell);
    }
    QWidget* exportFolder(WindowState& state, ExportBrowsing& browsing, ExportsStore& exports,
                          const std::string& name) const;
    QWidget* device(FilesStore& files, const std::string& name) const;
    QWidget* state(FilesStore& files, RunsStore& runStore, EditorModels& editors, const std::string& name) const;
    QWidget* flowStep(FlowEditorModel& flow) const;
    // None: nothing above the divider.
    QWidget* templateSource(TemplateEditorModel& editor) const;
    // The frame header and frame inspector of the selected frame.
    QWidget* frameSettings(TemplateEditorModel& editor, const TemplateInspectorInputs& inputs) const;

    // The placeholder where no maker is installed, or it made nothing.
    static QWidget* notHere(const QString& objectName, const QString& title, const QString& what);

private:
    Capture capture_;
    ShowCapture showCapture_;
    ExportFolderMaker exportFolder_;
    DeviceMaker device_;
    StateMaker state_;
    FlowStep flowStep_;
    TemplateSource templateSource_;
    FrameSettings frameSettings_;
};

}  // namespace veltrix::ui
