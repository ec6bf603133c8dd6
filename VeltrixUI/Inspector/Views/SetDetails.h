#pragma once
// The capture set's own inspector: how many captures it makes, its profile,
// the release-review buttons, its devices, locales, appearances and frames,
// each part with the project check's problems about it. Rebuilt from the
// working project at most once per turn of the event loop; rows keep their
// widgets across rebuilds, so a field being typed in keeps its text and focus.

#include "VeltrixUI/Inspector/SetDetailsModel.h"
#include "VeltrixUI/Inspector/Views/InspectorForm.h"

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace veltrix::ui {

class EditorModels;
class FilesStore;
class FrameEditorRow;
class ProblemLines;
class RunRequests;
class RunsStore;
class TemplatesStore;
class WindowState;

class SetDetails : public InspectorForm {
    Q_OBJECT
public:
    SetDetails(WindowState& state, EditorModels& editors, RunRequests& runs, FilesStore& files, RunsStore& runStore,
               TemplatesStore& templates, QString setName, QString addLocaleDraft, QWidget* parent = nullptr);
    ~SetDetails() override;

    // Reads the project now; otherwise a change is read once in the next turn.
    void rebuild();
    // The same form for another set: the rows stay but the frames', which
    // belong to their set, and the locale being typed goes.
    void showSet(const QString& setName);
    const SetDetailsModel& details() const { return details_; }
    int rebuilds() const { return rebuilds_; }
    // The rebuilds that found something to show other than the frame rows.
    int redraws() const { return redraws_; }
    std::vector<FrameEditorRow*> frameRows() const;

private:
    template <class Row>
    struct Keyed {
        QVBoxLayout* layout = nullptr;
        std::vector<std::pair<std::string, Row*>> rows;
    };

    void buildSetSection();
    void buildReviewSection();
    void buildDevices();
    void buildLocales();
    void buildAppearances();
    void buildFrames();
    void showDevices(const SetDetailsModel::Facts& facts);
    void showLocales(const SetDetailsModel::Facts& facts);
    void showFrames(const SetDetailsModel::Facts& facts);
    void addTypedLocale();
    QWidget* makeLocaleRow();

    EditorModels& editors_;
    FilesStore& files_;
    SetDetailsModel details_;
    std::optional<SetDetailsModel::Facts> shown_;
    int rebuilds_ = 0;
    int redraws_ = 0;

    QLabel* title_ = nullptr;
    QLabel* captures_ = nullptr;
    QComboBox* profile_ = nullptr;
    ProblemLines* setProblems_ = nullptr;
    QPushButton* saveReference_ = nullptr;
    QPushButton* compare_ = nullptr;
    Keyed<QCheckBox> deviceSwitches_;
    ProblemLines* deviceProblems_ = nullptr;
    Keyed<QWidget> localeRows_;
    QLineEdit* addLocale_ = nullptr;
    ProblemLines* localeProblems_ = nullptr;
    std::vector<QCheckBox*> appearanceSwitches_;
    ProblemLines* appearanceProblems_ = nullptr;
    Keyed<FrameEditorRow> frameRows_;
    QPushButton* addFrame_ = nullptr;
    ProblemLines* frameProblems_ = nullptr;
};

}  // namespace veltrix::ui
