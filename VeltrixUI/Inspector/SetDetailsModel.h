#pragma once
// The capture set's own inspector without its widgets: what it shows, read
// together with one check of the project, and the edits its controls make.
// It keeps no copy of the set; every edit writes the whole set back through
// the set binding.

#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/CaptureSet.h"
#include "VeltrixUI/Inspector/SetBinding.h"
#include "VeltrixUI/Support/PlainProblem.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix::ui {

class FilesStore;
class RunsStore;

class SetDetailsModel {
public:
    struct Switch {
        std::string name;
        bool on = false;
        bool operator==(const Switch&) const = default;
    };
    // Everything the inspector shows at one moment.
    struct Facts {
        bool exists = false;  // the working project has the set
        int captures = 0;
        CaptureSet set{};
        std::vector<std::string> profiles{};  // ascending; "None" comes before them
        // Among "None" and the profiles; none when the set names a profile the project lacks.
        std::optional<int> profileChoice{};
        std::vector<Switch> devices{};      // a switch per device slot, ascending
        std::vector<Switch> appearances{};  // "Light", "Dark"
        std::vector<std::string> flows{};   // ascending
        std::vector<std::string> states{};  // ascending
        bool canAddFrame = false;
        bool canReview = false;                                      // the release-review buttons
        std::map<std::string, std::vector<std::string>> problems{};  // sentences by field

        const std::vector<std::string>& problemsOf(const std::string& field) const;
        bool operator==(const Facts&) const = default;
    };

    // The parts of a set its problem lines go under; "" is the set as a whole.
    static constexpr std::array<std::string_view, 6> fields = PlainProblem::setFields;

    SetDetailsModel(FilesStore& files, RunsStore& runs, std::string setName);

    const std::string& setName() const { return setName_; }
    void setSetName(std::string setName) { setName_ = std::move(setName); }
    SetBinding binding() const;
    CaptureSet set() const { return binding().get(); }
    void setSet(const CaptureSet& value) const { binding().set(value); }

    // The working project's check problems about that part of this set, as sentences.
    std::vector<std::string> problems(const std::string& field) const;
    static std::vector<std::string> problemsAmong(const std::vector<Problem>& problems, const std::string& set,
                                                  std::string_view field);
    // One read of the project, its check run once.
    Facts facts() const;

    // None: "None".
    void chooseProfile(const std::optional<std::string>& profile) const;
    // The devices are rewritten in slot order; names that are no slot go.
    void switchDevice(const std::string& slot, bool on) const;
    void switchAppearance(veltrix::Appearance appearance, bool on) const;
    // True when the field is to be emptied: the locale went in (or the set is gone).
    bool addLocale(const std::string& typed) const;
    // Every entry of exactly that text.
    void removeLocale(const std::string& locale) const;
    // "untitled-frame" (or the first free "-N") on the first flow, one "Add Frame" step.
    void addFrame() const;
    void saveReleaseReference() const;
    void compareRelease() const;

private:
    FilesStore& files_;
    RunsStore& runs_;
    std::string setName_;
};

}  // namespace veltrix::ui
