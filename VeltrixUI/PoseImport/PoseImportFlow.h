#pragma once
// Where a window's Import Poses flow stands: choosing files, and the question
// asked when an import ends.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veltrix::ui {

// Where an import puts its poses: the project's "poses" folder or the user's pose library.
enum class PoseDestination { project, library };

// "project" or "library", as the user defaults keep it.
std::string rawValue(PoseDestination destination);

struct PoseImportFlow {
    struct Done {
        std::vector<std::string> names;
        PoseDestination destination = PoseDestination::project;
        bool operator==(const Done&) const = default;
    };
    // Nothing records it yet; the alert can say it.
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    using Question = std::variant<Done, Failed>;

    bool choosing = false;
    std::optional<Question> question;
};

// "done project a,b": what tells one question's alert from another's.
std::string identity(const PoseImportFlow::Question& question);

// What of a drop may hold poses, in the dropped order.
std::vector<std::filesystem::path> mayHoldPoses(const std::vector<std::filesystem::path>& urls);

}  // namespace veltrix::ui
