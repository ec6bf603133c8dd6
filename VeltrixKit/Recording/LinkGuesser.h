#pragma once
// Guesses deep links that might open a flow's screen, from the links the
// project already uses, the app's URL schemes and link domains, what the flow
// taps and the screen's heading; and builds the steps that open a link.

#include "VeltrixKit/Project/ElementQuery.h"
#include "VeltrixKit/Project/FlowStep.h"

#include <plist/plist.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

namespace LinkGuesser {

inline constexpr int limit = 8;

struct Sources {
    std::vector<std::string> knownLinks{};
    std::vector<std::string> schemes{};
    std::vector<std::string> domains{};
    bool operator==(const Sources&) const = default;
};

using Flows = std::map<std::string, std::vector<FlowStep>>;

// Parses with QUrl's strict mode and has a scheme.
bool parsesAsURL(const std::string& text);
// The scheme as written before the first ":", when the text parses.
std::optional<std::string> scheme(const std::string& text);
bool isWebLink(const std::string& text);

std::vector<std::string> knownLinks(const Flows& flows);
std::vector<std::string> ownSchemes(plist_t infoPlist);
std::vector<std::string> linkDomains(plist_t entitlements);
std::optional<std::string> inferredLaunchArgument(const Flows& flows);
std::vector<FlowStep> steps(const std::string& link, const LaunchStep& launch,
                            const std::optional<std::string>& launchArgument);
std::vector<std::string> candidates(const Sources& sources, const std::vector<ElementQuery>& taps,
                                    const std::optional<std::string>& heading, int limit);
std::vector<std::string> paths(const std::vector<ElementQuery>& taps, const std::optional<std::string>& heading);
std::vector<std::string> words(const ElementQuery& tap);
std::optional<std::string> slug(const std::string& text);

}  // namespace LinkGuesser

}  // namespace veltrix
