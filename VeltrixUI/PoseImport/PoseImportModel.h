#pragma once
// One pose import: the scan of what was chosen or dropped, the rows the user
// names, ticks and corrects, the replace question, and the installs, one
// after another. `finished` is called once, with what went in; the window
// then closes the sheet and lets the model go.

#include "VeltrixKit/Render/Import/PoseImporter.h"
#include "VeltrixKit/Render/Poses/PoseLibrary.h"
#include "VeltrixUI/PoseImport/PoseImportEngine.h"
#include "VeltrixUI/PoseImport/PoseImportFlow.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class UserDefaults;

class PoseImportModel : public QObject {
    Q_OBJECT
public:
    enum class Phase { scanning, ready, importing };
    using Destination = PoseDestination;

    struct Row {
        PoseCandidate candidate;
        std::string name;
        bool included = false;
        Points corners;

        const std::string& id() const { return candidate.id; }
        // The detection's corners, none without one.
        Points detected() const;
        // The corners, when they differ from the detected ones.
        std::optional<Points> corrected() const;
    };

    static constexpr const char* destinationKey = "PoseImportDestination";

    // `engine` none: the real importer.
    PoseImportModel(std::vector<std::filesystem::path> sources, std::filesystem::path projectRoot,
                    std::filesystem::path library, PoseImporter::Discard discard, UserDefaults& defaults,
                    std::shared_ptr<PoseImportEngine> engine = nullptr, QObject* parent = nullptr);
    ~PoseImportModel() override;

    const std::vector<std::filesystem::path>& sources() const { return sources_; }
    void start();

    Phase phase() const { return phase_; }
    const std::vector<Row>& rows() const { return rows_; }
    const Row* row(const std::string& id) const;
    // Edits one row in place; nothing for an unknown id.
    void setRow(const Row& row);
    const std::vector<PoseSkip>& skipped() const { return skipped_; }
    Destination destination() const { return destination_; }
    // Ignored while importing and once any pose is in; remembered otherwise.
    void setDestination(Destination destination);
    std::filesystem::path folder(Destination destination) const;
    const std::optional<std::vector<std::string>>& replacing() const { return replacing_; }
    // The sheet clears it when the user declines.
    void setReplacing(std::optional<std::vector<std::string>> names);
    const std::optional<std::string>& problem() const { return problem_; }
    const std::vector<std::string>& imported() const { return imported_; }
    // The scan's staging folder, which picture jobs hold while they run.
    std::shared_ptr<PoseStaging> staging() const { return scan_ ? scan_->staging : nullptr; }

    std::vector<Row> chosen() const;
    // A pose of exactly that name at the chosen destination.
    bool isTaken(const std::string& name) const;
    // Where templates name it, a pose of that name at the chosen destination
    // takes the place of the library's (for the project) or the built-in one;
    // none when the destination has its own (it is replaced) or no other has the name.
    std::optional<PoseLibrary::Source> takesPlaceOf(const std::string& name) const;
    // The built-in poses; none: the program has none.
    std::optional<std::filesystem::path> builtInFolder = PoseLibrary::builtInFolder();
    std::optional<std::string> nameProblem() const;

    void importChosen(bool replace);
    void cancel();

    std::function<void(std::vector<std::string>, Destination)> finished = [](std::vector<std::string>, Destination) {};

signals:
    void phaseChanged();
    // The scan filled the rows.
    void rowsChanged();
    void rowChanged(const QString& id);
    void rowRemoved(const QString& id);
    void skippedChanged();
    void destinationChanged();
    void replacingChanged();
    void problemChanged();
    void importedChanged();

private:
    void scanned(PoseImportEngine::ScanResult result);
    void installNext(std::vector<Row> list, std::size_t next, bool replace, int loop);
    void setPhase(Phase phase);
    void setProblem(std::optional<std::string> problem);
    void finish();
    PoseImportEngine::Target target() const;

    std::vector<std::filesystem::path> sources_;
    std::filesystem::path projectRoot_;
    std::filesystem::path library_;
    PoseImporter::Discard discard_;
    UserDefaults& defaults_;
    std::shared_ptr<PoseImportEngine> engine_;
    Phase phase_ = Phase::scanning;
    std::vector<Row> rows_;
    std::vector<PoseSkip> skipped_;
    Destination destination_ = Destination::project;
    std::optional<std::vector<std::string>> replacing_;
    std::optional<std::string> problem_;
    std::vector<std::string> imported_;
    std::optional<PoseScan> scan_;
    bool isFinished_ = false;
    // The task on the main thread: its number, and whether it was cancelled.
    int loop_ = 0;
    bool cancelled_ = false;
};

}  // namespace veltrix::ui
