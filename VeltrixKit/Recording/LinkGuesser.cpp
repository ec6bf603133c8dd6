/*
 * Guesses links by joining beginnings to paths. Beginnings come from links the flows already use,
 * then the app's own schemes, then its linked domains; paths come from the words on the last taps
 * and from the heading. Order matters throughout, because callers try the links from the front and
 * the limit cuts off the end. Once a link works, steps() turns it into the launch that uses it.
 */
#include "VeltrixKit/Recording/LinkGuesser.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Core/TextOrder.h"
#include "VeltrixKit/Recording/UnicodeText.h"
#include "VeltrixKit/Simulator/Plist.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <set>

namespace veltrix::LinkGuesser {

namespace {

// The first occurrence keeps its place, so a repeat can't change the order in which links are
// tried.
void addOnce(std::vector<std::string>& list, std::string item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// The texts of an array node; an entry of another kind gives nothing.
std::vector<std::string> texts(plist_t array) {
    std::vector<std::string> out;
    // A missing key can be passed straight in: null gives an empty list.
    if (!array || plist_get_node_type(array) != PLIST_ARRAY) return out;
    for (uint32_t i = 0; i < plist_array_get_size(array); ++i)
        if (auto text = Plist::text(plist_array_get_item(array, i))) out.push_back(*text);
    return out;
}

std::vector<std::string> flowNames(const Flows& flows) {
    std::vector<std::string> names;
    for (const auto& [name, steps] : flows) names.push_back(name);
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return textLess(a, b); });
    return names;
}

}  // namespace

// Strict parsing alone would accept a relative path such as settings/profile, so a scheme is
// required too.
bool parsesAsURL(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}

std::optional<std::string> scheme(const std::string& text) {
    if (!parsesAsURL(text)) return std::nullopt;
    // Cut from the text itself because QUrl lowercases schemes, and links built from it should
    // keep the spelling in use. The colon is there, since parsing found a scheme.
    return text.substr(0, text.find(':'));
}

bool isWebLink(const std::string& text) {
    const auto s = scheme(text);
    return s && (*s == "http" || *s == "https");
}

// Takes whole launch arguments that contain a link, and the links of open steps. Flows are visited
// in text order, so the result is repeatable.
std::vector<std::string> knownLinks(const Flows& flows) {
    std::vector<std::string> out;
    for (const std::string& name : flowNames(flows)) {
        for (const FlowStep& step : flows.at(name)) {
            if (const auto* launch = std::get_if<LaunchStep>(&step.payload)) {
                for (const auto& argument : launch->arguments)
                    if (argument.find("://") != std::string::npos) addOnce(out, argument);
            } else if (const auto* open = std::get_if<FlowStep::OpenURL>(&step.payload)) {
                addOnce(out, open->url);
            }
        }
    }
    return out;
}

// Schemes with a dot, fb followed by digits, and the web schemes are left out. From myapp,
// com.sample.myapp, fb123 and https only myapp remains, in its original case.
std::vector<std::string> ownSchemes(plist_t infoPlist) {
    static const QRegularExpression facebook(QStringLiteral(R"(\Afb\d+\z)"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    std::vector<std::string> out;
    plist_t types = Plist::item(infoPlist, "CFBundleURLTypes");
    if (!types || plist_get_node_type(types) != PLIST_ARRAY) return out;
    for (uint32_t i = 0; i < plist_array_get_size(types); ++i) {
        for (const std::string& s : texts(Plist::item(plist_array_get_item(types, i), "CFBundleURLSchemes"))) {
            if (s.find('.') != std::string::npos) continue;
            if (facebook.match(QString::fromStdString(s)).hasMatch()) continue;
            const std::string lower = UnicodeText::lowercased(s);
            if (lower == "http" || lower == "https") continue;
            out.push_back(s);
        }
    }
    return out;
}

// An entry applinks:HOST?mode=developer gives HOST. Entries for other services are skipped, and so
// are wildcards, which name no host to build a link on.
std::vector<std::string> linkDomains(plist_t entitlements) {
    std::vector<std::string> out;
    static const std::string prefix = "applinks:";
    for (const std::string& entry : texts(Plist::item(entitlements, "com.apple.developer.associated-domains"))) {
        if (!entry.starts_with(prefix)) continue;
        const auto pieces = text::splitAtAny(std::string_view(entry).substr(prefix.size()), "?");
        const std::string domain = pieces.empty() ? std::string() : pieces.front();
        if (!domain.empty() && domain.front() != '*') out.push_back(domain);
    }
    return out;
}

// Counts each argument starting with a dash that stands right before a link, and takes the most
// frequent. With -link three times and -url once it is -link; a tie goes to the first in text
// order.
std::optional<std::string> inferredLaunchArgument(const Flows& flows) {
    std::map<std::string, int> counts;
    for (const auto& [name, steps] : flows)
        for (const FlowStep& step : steps)
            if (const auto* launch = std::get_if<LaunchStep>(&step.payload))
                for (std::size_t i = 0; i + 1 < launch->arguments.size(); ++i)
                    if (launch->arguments[i].starts_with("-") &&
                        launch->arguments[i + 1].find("://") != std::string::npos)
                        ++counts[launch->arguments[i]];
    std::optional<std::string> best;
    int bestCount = 0;
    for (const auto& [argument, count] : counts)
        if (!best || count > bestCount || (count == bestCount && textLess(argument, *best))) {
            best = argument;
            bestCount = count;
        }
    return best;
}

// Without a launch argument the launch stays as it is and a second step opens the link. With one,
// the link travels inside a copy of the launch and no second step is needed.
std::vector<FlowStep> steps(const std::string& link, const LaunchStep& launch,
                            const std::optional<std::string>& launchArgument) {
    if (!launchArgument) return {FlowStep::launch(launch), FlowStep::openURL(link)};
    LaunchStep opened = launch;
    auto& arguments = opened.arguments;
    auto found = std::find(arguments.begin(), arguments.end(), *launchArgument);
    // The old argument goes together with its value, so the app doesn't get two links: -link, old,
    // -demo becomes -demo, -link, new.
    if (found != arguments.end() && found + 1 != arguments.end()) arguments.erase(found, found + 2);
    arguments.push_back(*launchArgument);
    arguments.push_back(link);
    return {FlowStep::launch(std::move(opened))};
}

std::optional<std::string> slug(const std::string& text) {
    const std::vector<std::string> pieces = UnicodeText::runs(UnicodeText::folded(text), UnicodeText::isLetterOrNumber);
    // Text of more than four words is more likely a sentence than a name, so it gives no path. The
    // pieces privacy and security become privacy-security.
    if (pieces.empty() || pieces.size() > 4) return std::nullopt;
    return text::joined(pieces, "-");
}

// A label counts up to its first comma. The identifier settings-profile-row adds settings/row and
// then row, unless the label already gave the same word.
std::vector<std::string> words(const ElementQuery& tap) {
    std::vector<std::string> out;
    if (const std::optional<std::string>& label = tap.label ? tap.label : tap.labelContains) {
        const auto pieces = text::splitAtAny(*label, ",");
        if (!pieces.empty())
            if (auto s = slug(pieces.front())) addOnce(out, *s);
    }
    if (tap.identifier) {
        std::vector<std::string> pieces = text::splitAtAny(*tap.identifier, "-_.");
        for (auto& piece : pieces) piece = UnicodeText::lowercased(piece);
        if (pieces.size() >= 2) addOnce(out, pieces.front() + "/" + pieces.back());
        if (!pieces.empty()) addOnce(out, pieces.back());
    }
    return out;
}

// Words of the last tap come first, then the tap before it joined with the last, such as
// settings/profile, and the heading at the end. Taps further back aren't used.
std::vector<std::string> paths(const std::vector<ElementQuery>& taps, const std::optional<std::string>& heading) {
    std::vector<std::string> out;
    auto add = [&](std::string path) {
        if (!path.empty()) addOnce(out, std::move(path));
    };
    if (!taps.empty()) {
        const std::vector<std::string> last = words(taps.back());
        for (const auto& word : last) add(word);
        if (taps.size() >= 2) {
            const std::vector<std::string> before = words(taps[taps.size() - 2]);
            if (!before.empty() && !last.empty()) add(before.front() + "/" + last.back());
        }
    }
    if (heading)
        if (auto s = slug(*heading)) add(*s);
    return out;
}

// Every path is tried on one beginning before the next, so the limit cuts later beginnings first:
// two beginnings, three paths and a limit of 4 give three links from the first and one from the
// second.
std::vector<std::string> candidates(const Sources& sources, const std::vector<ElementQuery>& taps,
                                    const std::optional<std::string>& heading, int limit) {
    const std::vector<std::string> found = paths(taps, heading);
    if (found.empty()) return {};
    std::vector<std::string> bases;
    for (const std::string& link : sources.knownLinks) {
        const auto s = scheme(link);
        if (!s) continue;
        const auto slash = link.rfind('/');
        // Skips a last slash that is part of the scheme's own ://. For the scheme app, 3 + 2 is 5,
        // the index of that second slash; a last slash at 7 lies beyond it, and the text through
        // it becomes a beginning.
        if (slash != std::string::npos &&
            QString::fromUtf8(link.data(), qsizetype(slash)).size() > qsizetype(s->size() + 2))
            bases.push_back(link.substr(0, slash + 1));
        // A custom scheme also serves bare, but a web link needs a host, so it gives only the
        // beginning above.
        if (*s != "http" && *s != "https") bases.push_back(*s + "://");
    }
    for (const auto& s : sources.schemes) bases.push_back(s + "://");
    for (const auto& d : sources.domains) bases.push_back("https://" + d + "/");

    std::vector<std::string> out;
    std::set<std::string> formed;
    for (const auto& base : bases)
        for (const auto& path : found) {
            std::string link = base + path;
            // Different beginnings can form the same link. Each is noted before parsing, so a
            // rejected one isn't parsed twice.
            if (!formed.insert(link).second) continue;
            if (parsesAsURL(link)) out.push_back(std::move(link));
        }
    // A limit below zero gives an empty list.
    if (int(out.size()) > limit) out.resize(std::size_t(std::max(limit, 0)));
    return out;
}

}  // namespace veltrix::LinkGuesser
