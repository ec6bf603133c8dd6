#include "VeltrixKit/Records/FreshnessChecker.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Records/Fingerprint.h"

namespace veltrix {

FreshnessChecker::FreshnessChecker(Project project, EnvironmentFacts facts, QDateTime now,
                                   std::optional<std::filesystem::path> outputRoot)
    : project_(std::move(project)),
      facts_(std::move(facts)),
      now_(std::move(now)),
      outputRoot_(std::move(outputRoot)) {}

std::string FreshnessChecker::flowFingerprint(const std::string& flow) {
    if (auto cached = flows_.find(flow); cached != flows_.end()) return cached->second;
    json::Node steps = json::Node::array();
    if (auto found = project_.flows.find(flow); found != project_.flows.end()) {
        for (const FlowStep& step : found->second) steps.push(encode(step));
    }
    QByteArray text;
    try {
        text = Fingerprint::canonicalText(steps);
    } catch (const json::EncodingError&) {
        text.clear();
    }
    return flows_[flow] = Fingerprint::of(text);
}

std::optional<std::string> FreshnessChecker::profileFingerprint(const std::optional<std::string>& profile) {
    if (!profile) return std::nullopt;
    auto found = project_.profiles.find(*profile);
    if (found == project_.profiles.end()) return std::nullopt;
    if (auto cached = profiles_.find(*profile); cached != profiles_.end()) return cached->second;
    return profiles_[*profile] = Fingerprint::ofValue(found->second);
}

CaptureInputs FreshnessChecker::inputs(std::string_view set, const Frame& frame) {
    const auto found = project_.sets.find(std::string(set));
    const CaptureSet* captureSet = found == project_.sets.end() ? nullptr : &found->second;
    PackageSettings package = captureSet && captureSet->package ? *captureSet->package : PackageSettings{};
    package = package.merged(frame.package);

    CaptureInputs inputs;
    inputs.flow = flowFingerprint(frame.flow);
    inputs.profile = profileFingerprint(captureSet ? captureSet->profile : std::nullopt);
    if (frame.state) {
        if (auto state = facts_.states.find(*frame.state); state != facts_.states.end()) {
            inputs.state = state->second.fingerprint;
        }
    }
    inputs.package = Fingerprint::ofValue(package);
    if (auto flow = project_.flows.find(frame.flow); flow != project_.flows.end()) inputs.steps = flow->second;
    return inputs;
}

}  // namespace veltrix
