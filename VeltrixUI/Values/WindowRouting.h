#pragma once
// What a project window shows: the route, the sidebar's sections, pages over
// the detail column, reveal requests and the sheet. Plain values, compared by
// value; the route and the expanded sections have stored JSON forms.

#include "VeltrixKit/Core/JsonFwd.h"

#include <QByteArray>
#include <QUrl>
#include <QUuid>

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace veltrix::ui {

struct ContentRoute {
    enum class Kind { set, templateFile, exportFolder, devices, profile, state, flow };

    Kind kind = Kind::set;
    std::string name;

    static ContentRoute set(std::string name) { return {Kind::set, std::move(name)}; }
    static ContentRoute templateNamed(std::string name) { return {Kind::templateFile, std::move(name)}; }
    static ContentRoute exportNamed(std::string name) { return {Kind::exportFolder, std::move(name)}; }
    static ContentRoute devices(std::string name) { return {Kind::devices, std::move(name)}; }
    static ContentRoute profile(std::string name) { return {Kind::profile, std::move(name)}; }
    static ContentRoute state(std::string name) { return {Kind::state, std::move(name)}; }
    static ContentRoute flow(std::string name) { return {Kind::flow, std::move(name)}; }

    // "set", "template", "export", "devices", "profile", "state", "flow".
    static std::string_view key(Kind kind);
    // The route's position, which is also its sidebar section's.
    int position() const { return static_cast<int>(kind); }

    // {"<key>": {"_0": "<name>"}}; decoding throws json::DecodingError.
    QByteArray encoded() const;
    static ContentRoute decode(const json::Value& value);
    static ContentRoute decoded(const QByteArray& bytes);

    bool operator==(const ContentRoute&) const = default;
    auto operator<=>(const ContentRoute&) const = default;
};

inline bool isKind(const std::optional<ContentRoute>& route, ContentRoute::Kind kind) {
    return route && route->kind == kind;
}

enum class SidebarSection { sets, templates, exports, devices, profiles, states, flows };

namespace SidebarSections {
inline constexpr std::array<SidebarSection, 7> allCases{
    SidebarSection::sets,     SidebarSection::templates, SidebarSection::exports, SidebarSection::devices,
    SidebarSection::profiles, SidebarSection::states,    SidebarSection::flows};
std::string_view rawValue(SidebarSection section);
std::optional<SidebarSection> fromRawValue(std::string_view raw);
SidebarSection of(const ContentRoute& route);
const std::set<SidebarSection>& expandedByDefault();
QByteArray encoded(const std::set<SidebarSection>& sections);
// Throws json::DecodingError for a string that names no section.
std::set<SidebarSection> decoded(const QByteArray& bytes);
}  // namespace SidebarSections

// An arrow key's direction, as the viewer and the grid step with it.
enum class MoveDirection { up, down, left, right };

// Which part of a pushed page holds the keyboard: its grid or its stage.
enum class DetailFocus { grid, stage };

struct CaptureID {
    std::string cell;
    bool operator==(const CaptureID&) const = default;
};

struct DetailPage {
    std::variant<CaptureID, QUrl> page;

    static DetailPage capture(CaptureID id) { return {std::move(id)}; }
    static DetailPage exportFile(QUrl file) { return {std::move(file)}; }
    std::optional<std::string> cell() const;
    bool operator==(const DetailPage&) const = default;
};

struct RevealRequest {
    QUuid id;
    std::string cell;
    static RevealRequest fresh(std::string cell) { return {QUuid::createUuid(), std::move(cell)}; }
    bool operator==(const RevealRequest&) const = default;
};

// The models of the sheets; each comes with its own window issue.
class NewSetModel;
class NewTemplateModel;
class SetupModel;
class NewProjectModel;
class PoseImportModel;

struct ProjectSheet {
    struct SaveReleaseReference {
        std::string set;
    };
    struct CompareRelease {
        std::string set;
    };
    struct NewSet {
        std::shared_ptr<NewSetModel> model;
    };
    struct NewTemplate {
        std::shared_ptr<NewTemplateModel> model;
    };
    struct Setup {
        std::shared_ptr<SetupModel> model;
    };
    struct NewProject {
        std::shared_ptr<NewProjectModel> model;
    };
    struct ImportPoses {
        std::shared_ptr<PoseImportModel> model;
    };
    struct Export {};

    std::variant<SaveReleaseReference, CompareRelease, NewSet, NewTemplate, Setup, NewProject, ImportPoses, Export>
        sheet;

    std::string_view id() const;
};

}  // namespace veltrix::ui
