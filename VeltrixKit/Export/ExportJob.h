#pragma once
// One export of a set, as the command line and the export sheet run it: a
// check of what would be written and whether it may be (the listing, the
// framed images' freshness, preflight, the App Store checks), then the
// writing of that check's listing, which checks again before and after it
// stages the pictures and writes nothing when the answer changed.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Export/ExportLayout.h"
#include "VeltrixKit/Export/ExportListing.h"
#include "VeltrixKit/Export/ExportWriter.h"
#include "VeltrixKit/Preflight/PreflightProblem.h"
#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/ProjectBundle.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

class ExportJob {
public:
    // What a check found; it never throws.
    struct Check {
        // Empty when the listing failed or the App Store checks found problems.
        std::vector<ExportItem> items{};
        // The listing's failures, one sentence each, or the App Store problems.
        std::vector<std::string> problems{};
        // None when preflight could not run; empty when it found nothing or was not asked for.
        std::optional<std::vector<PreflightProblem>> preflight = std::vector<PreflightProblem>{};
        bool rendersAreOld = false;
        // The template was never rendered for the set.
        bool missing = false;
        // Some of the framed images were never rendered.
        bool incomplete = false;
        // What the listing and preflight threw, for a caller that reports errors as thrown.
        std::exception_ptr listingFailure{};
        std::exception_ptr preflightFailure{};
        bool operator==(const Check&) const = default;
    };

    // The App Store checks of the pictures, in the check or only in the writing.
    enum class Pictures { checked, leftToWriting };

    ExportJob(ProjectBundle bundle, ExportLayout layout, std::string set,
              std::optional<std::filesystem::path> templateFile = std::nullopt,
              std::optional<Appearance> appearance = std::nullopt);

    ProjectBundle bundle;
    ExportLayout layout = ExportLayout::fastlane;
    std::string set;
    // None: the plain captures; else that template's framed images.
    std::optional<std::filesystem::path> templateFile;
    // None: the set's only appearance.
    std::optional<Appearance> appearance;
    // Off: preflight runs neither in the check nor when writing checks again.
    bool checksPreflight = true;
    // The writer's file steps, replaceable by a test or a benchmark.
    ExportWriter writer{};
    // Runs before each check the writing makes; a test changes the captures there.
    std::function<void()> beforeRecheck{};

    Check check(const Cancellation& cancellation = {}, Pictures pictures = Pictures::checked) const;

    // Writes the check's listing into the destination (as `folder` names it).
    // Checking again finds other pictures, out-of-date framed images or
    // preflight problems: ExportWriter::ListingChanged, nothing written.
    ExportWriter::Summary write(const Check& check, const std::filesystem::path& destination,
                                const Cancellation& cancellation = {}) const;

    // The folder a destination names: absolute (against the working folder),
    // without "." or ".." pieces or a trailing slash.
    static std::filesystem::path folder(const std::filesystem::path& destination);
};

}  // namespace veltrix
