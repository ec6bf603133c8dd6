#pragma once
// How the last capture of one cell went: which cell, on which simulator and
// app, the outcome, its files, why it failed and what it was made from.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/EnumRows.h"
#include "VeltrixKit/Project/StatusBar.h"
#include "VeltrixKit/Records/CaptureInputs.h"
#include "VeltrixKit/Records/FailureReason.h"
#include "VeltrixKit/Records/PackageReport.h"
#include "VeltrixKit/Records/SettleResult.h"
#include "VeltrixKit/Records/SignedOutEvidence.h"

#include <QDateTime>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrix {

struct CellRecord {
    enum class Status { captured, unsettled, failed, skipped };

    struct Simulator {
        std::string name{};
        std::string udid{};
        std::string runtime{};
        bool operator==(const Simulator&) const = default;
    };

    struct App {
        std::string bundleId{};
        std::optional<std::string> version = std::nullopt;
        std::optional<std::string> build = std::nullopt;
        std::optional<std::string> name = std::nullopt;
        bool operator==(const App&) const = default;
    };

    struct Output {
        static constexpr std::string_view screenshotKind = "screenshot";

        std::string kind{};
        std::string path{};  // relative to the output root
        int width = 0;
        int height = 0;
        std::optional<std::string> sha256 = std::nullopt;
        // The file as it was written: a file of another size or time is read
        // again before it counts as the capture (see CaptureFile).
        std::optional<std::int64_t> fileSize = std::nullopt;
        std::optional<QDateTime> modifiedAt = std::nullopt;
        bool operator==(const Output&) const = default;
    };

    // The sentence of the record saved before a capture replaces a saved PNG.
    static constexpr std::string_view interruptedSentence = "The capture that was replacing this was interrupted.";

    std::string id{};
    std::string frame{};
    int position = 0;  // from 1
    std::string locale{};
    std::string device{};
    Appearance appearance = Appearance::light;
    std::optional<std::string> profile = std::nullopt;
    std::optional<std::string> state = std::nullopt;
    std::optional<Simulator> simulator = std::nullopt;
    App app{};
    Status status = Status::failed;
    std::vector<Output> outputs{};
    std::optional<SettleResult> settle = std::nullopt;
    std::optional<std::string> error = std::nullopt;
    std::optional<std::string> failureScreenshot = std::nullopt;
    std::optional<std::string> failureAccessibilityTree = std::nullopt;
    std::optional<std::string> accessibilityTree = std::nullopt;
    std::optional<StatusBar> statusBar = std::nullopt;
    std::optional<FailureReason> failure = std::nullopt;
    std::optional<SignedOutEvidence> signedOut = std::nullopt;
    std::optional<CaptureInputs> inputs = std::nullopt;
    std::optional<PackageReport> package = std::nullopt;
    QDateTime capturedAt{};

    // The image path with every ".png", the frame name's too, replaced by ".accessibility.json".
    static std::string treeName(std::string_view imagePath);
    // "_trees/" + treeName(imagePath).
    static std::string treePath(std::string_view imagePath);
    // The line the terminal prints under this record, if any.
    std::optional<std::string> terminalHint() const;
    // Whether every output's file is there; a path leading out of the output
    // root counts as missing.
    bool outputsExist(const std::filesystem::path& outputRoot) const;
    // The first output of kind "screenshot".
    const Output* screenshot() const;
    // The picture the record shows: its first output, else its failure
    // screenshot, under the output root; none when the stored path leaves the
    // folder (see pathBelow). Not checked on disk.
    std::optional<std::filesystem::path> imageFile(const std::filesystem::path& outputRoot) const;
    // The stored path imageFile resolves: the first output, else the failure's screenshot.
    const std::string* imagePath() const;

    bool operator==(const CellRecord&) const = default;
};

inline constexpr std::array<std::pair<CellRecord::Status, std::string_view>, 4> cellStatusRawValues{{
    {CellRecord::Status::captured, "captured"},
    {CellRecord::Status::unsettled, "unsettled"},
    {CellRecord::Status::failed, "failed"},
    {CellRecord::Status::skipped, "skipped"},
}};

std::string_view rawValue(CellRecord::Status status);

// The two hint lines, shared with the run summary.
inline constexpr std::string_view waitForHint =
    "If this is the screen you meant to capture, add a waitFor step for it to the flow.";
inline constexpr std::string_view dismissHint = "Dismiss it on the simulator, then run again.";

void decode(const json::Value& value, CellRecord::Simulator& simulator);
json::Node encode(const CellRecord::Simulator& simulator);
void decode(const json::Value& value, CellRecord::App& app);
json::Node encode(const CellRecord::App& app);
void decode(const json::Value& value, CellRecord::Output& output);
json::Node encode(const CellRecord::Output& output);
// Strict: required keys with the right types, a known status, dates in the manifest form.
void decode(const json::Value& value, CellRecord& record);
json::Node encode(const CellRecord& record);
// The same bytes as writing encode(record), written as it goes.
void encode(const CellRecord& record, json::TextWriter& out);

}  // namespace veltrix
