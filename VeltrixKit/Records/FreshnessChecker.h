#pragma once
// Works out a capture's inputs from the current project and environment, for
// one pass; flows and profiles are fingerprinted once per checker.

#include "VeltrixKit/Project/Frame.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Records/CaptureInputs.h"
#include "VeltrixKit/Records/EnvironmentFacts.h"

#include <QDateTime>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace veltrix {

class FreshnessChecker {
public:
    // With an output folder, each capture's file is held to its record too.
    FreshnessChecker(Project project, EnvironmentFacts facts, QDateTime now,
                     std::optional<std::filesystem::path> outputRoot = std::nullopt);

    // "clock" is left absent; the capture fills it in.
    CaptureInputs inputs(std::string_view set, const Frame& frame);

    const Project& project() const { return project_; }
    const EnvironmentFacts& facts() const { return facts_; }
    const QDateTime& now() const { return now_; }
    const std::optional<std::filesystem::path>& outputRoot() const { return outputRoot_; }

private:
    std::string flowFingerprint(const std::string& flow);
    std::optional<std::string> profileFingerprint(const std::optional<std::string>& profile);

    Project project_;
    EnvironmentFacts facts_;
    QDateTime now_;
    std::optional<std::filesystem::path> outputRoot_;
    std::map<std::string, std::string> flows_;
    std::map<std::string, std::string> profiles_;
};

}  // namespace veltrix
