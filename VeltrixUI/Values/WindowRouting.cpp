/*
 * Maps routes, sidebar sections, pages and sheets to the strings they are known by, and routes and
 * section sets to and from JSON. The string tables are indexed by enum position, so the order of a
 * table and its enum must stay the same. Encoding looks a string up by position, decoding searches
 * the table for it and casts the index back. Decoding errors are thrown to the caller, with no
 * fallback value here.
 */
#include "VeltrixUI/Values/WindowRouting.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/EnumRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veltrix::ui {
namespace {

// These strings are part of the stored JSON: changing one makes routes saved under the old key
// undecodable.
constexpr std::array<std::string_view, 7> routeKeys{"set", "template", "export", "devices", "profile", "state", "flow"};
constexpr std::array<std::string_view, 7> sectionTitles{"Sets",     "Templates",      "Exports", "Devices",
                                                        "Profiles", "Capture States", "Flows"};
static_assert(rowsCoverByPosition<ContentRoute::Kind>(routeKeys), "every route has its key");
static_assert(rowsCoverByPosition<SidebarSection>(sectionTitles), "every section has its title");
static_assert(listsEveryValueInOrder(SidebarSections::allCases));

}  // namespace

std::string_view ContentRoute::key(Kind kind) { return routeKeys[static_cast<std::size_t>(kind)]; }

QByteArray ContentRoute::encoded() const {
    QJsonObject inner{{"_0", QString::fromStdString(name)}};
    QJsonObject outer{{QString::fromUtf8(key(kind).data(), static_cast<qsizetype>(key(kind).size())), inner}};
    return QJsonDocument(outer).toJson(QJsonDocument::Compact);
}

ContentRoute ContentRoute::decode(const json::Value& value) {
    if (!value.isObject())
        throw json::DecodingError(json::DecodingError::Kind::TypeMismatch, value.path(),
                                  "Expected to decode Dictionary but found another type instead.");
    std::optional<std::pair<Kind, json::Value>> found;
    // Counts known keys only, since unknown ones are ignored: a route with an extra "x" member
    // still decodes, while {} counts 0 and an object with both "set" and "flow" counts 2, and both
    // are refused.
    int recognised = 0;
    for (const auto& [member, content] : value.members())
        for (std::size_t i = 0; i < routeKeys.size(); ++i)
            if (member == routeKeys[i]) {
                ++recognised;
                found.emplace(static_cast<Kind>(i), content);
            }
    if (recognised != 1)
        throw json::DecodingError(json::DecodingError::Kind::TypeMismatch, value.path(),
                                  "Invalid number of keys found, expected one.");
    // Exactly one key was recognised, so found holds a value here.
    return {found->first, found->second.required("_0").string()};
}

ContentRoute ContentRoute::decoded(const QByteArray& bytes) { return decode(json::Value::parse(bytes)); }

namespace SidebarSections {

std::string_view rawValue(SidebarSection section) { return sectionTitles[static_cast<std::size_t>(section)]; }

// The match is exact, including case: "Sets" is found, "sets" is not.
std::optional<SidebarSection> fromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < sectionTitles.size(); ++i)
        if (sectionTitles[i] == raw) return static_cast<SidebarSection>(i);
    return std::nullopt;
}

// Relies on route kinds and sections being declared in the same order: templateFile and templates
// are both at position 1.
SidebarSection of(const ContentRoute& route) { return allCases[static_cast<std::size_t>(route.position())]; }

const std::set<SidebarSection>& expandedByDefault() {
    static const std::set<SidebarSection> open{SidebarSection::sets, SidebarSection::templates,
                                               SidebarSection::exports};
    return open;
}

QByteArray encoded(const std::set<SidebarSection>& sections) {
    QJsonArray array;
    // The set iterates in enum order, so equal sets give equal bytes however they were filled.
    for (SidebarSection section : sections) {
        const auto raw = rawValue(section);
        array.append(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())));
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::set<SidebarSection> decoded(const QByteArray& bytes) {
    std::set<SidebarSection> sections;
    // One unknown title fails the whole list; a repeated title just merges into the set.
    for (const json::Value& item : json::Value::parse(bytes).array()) {
        const auto section = fromRawValue(item.string());
        if (!section)
            item.fail(json::DecodingError::Kind::DataCorrupted,
                      "Cannot initialize SidebarSection from invalid String value " + item.string());
        sections.insert(*section);
    }
    return sections;
}

}  // namespace SidebarSections

std::optional<std::string> DetailPage::cell() const {
    // A page that shows an export file holds a QUrl instead and so has no cell.
    if (auto capture = std::get_if<CaptureID>(&page)) return capture->cell;
    return std::nullopt;
}

std::string_view ProjectSheet::id() const {
    // Listed in the order of the variant's alternatives, as index() picks the row. The assert
    // compares only the number of rows, so keep the order by hand.
    static constexpr std::array<std::string_view, 8> ids{"save-release-reference", "compare-release", "new-set",
                                                         "new-template",           "setup",           "new-project",
                                                         "import-poses",           "export"};
    static_assert(ids.size() == std::variant_size_v<decltype(sheet)>, "every sheet has its id");
    return ids[sheet.index()];
}

}  // namespace veltrix::ui
