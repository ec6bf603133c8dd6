#pragma once
// Works out a capture's inputs from the current project and environment, for
// one pass; flows and profiles are fingerprinted once per checker.

#include "VeltrixKit/Project/Frame.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Records/CaptureInputs.h"
#include "VeltrixKit/Records/EnvironmentFacts.h"

#include <QDateTime>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace veltrix {

class FreshnessChecker {
public:
    FreshnessChecker(Project project, EnvironmentFacts facts, QDateTime now);

    // "clock" is left absent; the capture fills it in.
    CaptureInputs inputs(std::string_view set, const Frame& frame);

    const Project& project() const { return project_; }
    const EnvironmentFacts& facts() const { return facts_; }
    const QDateTime& now() const { return now_; }

private:
    std::string flowFingerprint(const std::string& flow);
    std::optional<std::string> profileFingerprint(const std::optional<std::string>& profile);

    Project project_;
    EnvironmentFacts facts_;
    QDateTime now_;
    std::map<std::string, std::string> flows_;
    std::map<std::string, std::string> profiles_;
};

}  // namespace veltrix
