#pragma once
// The Compare Release sheet's state: the project's release references, the
// chosen one, its comparison with the set's current captures, the selected
// row, a loading flag and one error sentence. Store calls run off the main
// thread; a generation ticket lets only the newest refresh write its results.
// The Save Release Reference sheet's state sits beside it.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Export/Releases/ReleaseReference.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixUI/Support/Task.h"

#include <QObject>

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace veltrix::ui {

// The release store as the sheets reach it; tests script timings and
// refusals. Every call runs off the main thread and throws the store's
// errors; the real calls make a store per call from the bundle.
struct ReleaseStoreCalls {
    std::function<std::vector<ReleaseReference>(const ProjectBundle&)> references;
    std::function<std::vector<ReleaseComparison>(const ProjectBundle&, const std::string& id, const std::string& set)>
        compare;
    std::function<void(const ProjectBundle&, bool reviewed, const std::string& referenceID, const std::string& keyID,
                       const std::string& token, const std::string& set)>
        setReviewed;
    std::function<ReleaseReference(const ProjectBundle&, const std::string& set, const std::string& name)> save;

    static ReleaseStoreCalls real();
};

// The sentence a failed store call shows; none for a cancellation.
std::optional<std::string> releaseFailure(std::exception_ptr error);

class ReleaseReviewModel : public QObject {
    Q_OBJECT
public:
    using LiveBundle = std::function<std::optional<ProjectBundle>()>;
    static constexpr const char* unavailable =
        "The project is unavailable. Close this sheet and resolve the project's load error.";

    ReleaseReviewModel(ProjectBundle bundle, std::string setName, LiveBundle currentBundle,
                       ReleaseStoreCalls calls = ReleaseStoreCalls::real(), QObject* parent = nullptr);
    ~ReleaseReviewModel() override;

    const ProjectBundle& bundle() const { return bundle_; }
    const std::string& setName() const { return setName_; }
    const std::vector<ReleaseReference>& references() const { return references_; }
    const std::optional<std::string>& referenceID() const { return referenceID_; }
    const std::vector<ReleaseComparison>& rows() const { return rows_; }
    const std::optional<std::string>& selectedID() const { return selectedID_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& error() const { return error_; }
    int generation() const { return generation_; }
    const ReleaseComparison* selected() const;
    int reviewedCount() const;

    void setReferenceID(std::optional<std::string> id);
    void setSelectedID(std::optional<std::string> id);

    // `done` runs when this refresh's work ends, current or not.
    void refresh(std::function<void()> done = {});
    void setReviewed(bool reviewed, std::function<void()> done = {});
    // The sheet went away: the work in flight writes nothing more.
    void cancel();

signals:
    void referencesChanged();
    void referenceIDChanged();
    void rowsChanged();
    void selectedIDChanged();
    void isLoadingChanged();
    void errorChanged();

private:
    void setError(std::optional<std::string> error);
    void setLoading(bool loading);
    void fail(int ticket, std::exception_ptr error, const std::function<void()>& done);
    void settle(const std::function<void()>& done);
    // The bundle as it stands now; none when it has gone, and the call is settled
    // with the unavailable error.
    std::optional<ProjectBundle> liveBundle(const std::function<void()>& done);
    // One background step of refresh `ticket`: `work` off the main thread, then
    // `land` with its result on it, unless it failed, was cancelled or a newer
    // refresh began (`done` still runs).
    template <class Work, class Land>
    void step(int ticket, std::function<void()> done, Work work, Land land);
    void compareChosen(int ticket, const ProjectBundle& bundle, std::optional<std::string> previousSelection,
                       std::function<void()> done);

    ProjectBundle bundle_;
    std::string setName_;
    std::vector<ReleaseReference> references_{};
    std::optional<std::string> referenceID_{};
    std::vector<ReleaseComparison> rows_{};
    std::optional<std::string> selectedID_{};
    bool isLoading_ = false;
    std::optional<std::string> error_{};
    int generation_ = 0;
    LiveBundle currentBundle_;
    ReleaseStoreCalls calls_;
    std::stop_source stop_{};
};

// The Save Release Reference sheet's state and its one save.
class SaveReleaseReferenceModel : public QObject {
    Q_OBJECT
public:
    SaveReleaseReferenceModel(ProjectBundle bundle, std::string setName,
                              ReleaseStoreCalls calls = ReleaseStoreCalls::real(), QObject* parent = nullptr);

    const ProjectBundle& bundle() const { return bundle_; }
    const std::string& setName() const { return setName_; }
    const std::string& name() const { return name_; }
    const std::optional<std::string>& error() const { return error_; }
    bool isSaving() const { return isSaving_; }
    const std::optional<ReleaseReference>& saved() const { return saved_; }
    bool canSave() const;
    // The saved reference's folder, to reveal.
    std::filesystem::path savedFolder() const;
    std::string explanation() const;
    std::string summary() const;

    void setName(std::string name);
    void save();
    // Cancel or Escape: true when the sheet should close. While saving it
    // stops the save before its store call starts and keeps the sheet.
    bool cancel();

signals:
    void nameChanged();
    void errorChanged();
    void isSavingChanged();
    void savedChanged();

private:
    struct Outcome {
        std::optional<ReleaseReference> saved{};
        std::exception_ptr error{};
    };
    ProjectBundle bundle_;
    std::string setName_;
    ReleaseStoreCalls calls_;
    std::string name_{};
    std::optional<std::string> error_{};
    bool isSaving_ = false;
    std::optional<ReleaseReference> saved_{};
    TaskSlot work_;
};

}  // namespace veltrix::ui
