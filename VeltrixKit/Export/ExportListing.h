#pragma once
// What one set would export in one layout: its plain or framed images, the
// freshness of the framed ones, the preflight problems behind them, and the
// App Store checks every listing passes before it is written.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Export/ExportLayout.h"
#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/ProjectBundle.h"

#include <QDateTime>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct PreflightProblem;

// One picture of a listing and where it goes in the export folder.
struct ExportItem {
    std::filesystem::path source{};
    std::string locale{};
    std::string device{};
    int position = 1;
    std::string frame{};
    std::optional<QDateTime> made = std::nullopt;
    // The device's folder, in a layout that puts each device's pictures in one.
    std::optional<std::string> deviceFolder = std::nullopt;
    // The SHA-256 the picture's record holds, of the file as the engine
    // wrote it; the checks take a file with those bytes as whole.
    std::optional<std::string> sha256 = std::nullopt;
    ExportLayout layout = ExportLayout::fastlane;

    // Where the layout puts it below the export folder.
    std::string relativePath() const;
    bool operator==(const ExportItem&) const = default;
};

class ExportListing {
public:
    class RenderIncomplete : public std::exception {
    public:
        explicit RenderIncomplete(std::vector<std::string> missing);
        const std::vector<std::string>& missing() const { return missing_; }
        const char* what() const noexcept override { return description_.c_str(); }

    private:
        std::vector<std::string> missing_;
        std::string description_;
    };

    ExportListing(ProjectBundle bundle, ExportLayout layout);

    // The images the set would export now, or every reason it can't.
    std::vector<ExportItem> items(const std::string& set, const std::optional<std::filesystem::path>& templateFile,
                                  std::optional<Appearance> appearance) const;
    // Whether the framed set is older than its template or its captures; never fails.
    bool isRenderOutOfDate(const std::string& set, const std::filesystem::path& templateFile,
                           std::optional<Appearance> appearance) const;
    // The preflight problems of the captures behind the listed images.
    std::vector<PreflightProblem> preflightProblems(const std::string& set,
                                                    const std::optional<std::filesystem::path>& templateFile,
                                                    std::optional<Appearance> appearance,
                                                    const Cancellation& cancellation = {}) const;

    // App Store checks; empty when the listing may be written. Every picture
    // must read whole: one whose bytes match its record's digest was written
    // whole by the engine, any other is decoded.
    static std::vector<std::string> problems(const std::vector<ExportItem>& items,
                                             const Cancellation& cancellation = {});

private:
    ProjectBundle bundle_;
    ExportLayout layout_;
};

}  // namespace veltrix
