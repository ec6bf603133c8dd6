#pragma once
// Where a window's Import Poses flow stands: choosing files, and the question
// asked when an import ends.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veltrix::ui {

struct PoseImportFlow {
    struct Done {
        std::vector<std::string> names;
        std::filesystem::path destination;
    };
    struct Failed {
        std::string message;
    };
    using Question = std::variant<Done, Failed>;

    bool choosing = false;
    std::optional<Question> question;
};

}  // namespace veltrix::ui
