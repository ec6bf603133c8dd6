#pragma once
// The working copy: the edited project with its items' identities, changed by
// every edit and written only by a save.

#include "VeltrixKit/Project/Project.h"
#include "VeltrixUI/ProjectStore/Identity.h"

#include <QUuid>

#include <optional>
#include <string>

namespace veltrix::ui {

// Equal projects, their small parts compared first: an edit mostly changes
// one of those, and the flows can be most of a large project.
bool sameProject(const Project& a, const Project& b);
bool sameProject(const std::optional<Project>& a, const std::optional<Project>& b);

struct Working {
    std::optional<Project> project = std::nullopt;  // none while nothing is loaded
    Identity identity{};

    bool operator==(const Working& other) const {
        return sameProject(project, other.project) && identity == other.identity;
    }
};

// One template of the store's list; its identity is kept through renames.
struct TemplateEntry {
    QUuid id{};
    std::string name{};

    bool operator==(const TemplateEntry&) const = default;
};

}  // namespace veltrix::ui
