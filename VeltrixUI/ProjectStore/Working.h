#pragma once
// The working copy: the edited project with its items' identities, changed by
// every edit and written only by a save.

#include "VeltrixKit/Project/Project.h"
#include "VeltrixUI/ProjectStore/Identity.h"

#include <QUuid>

#include <optional>
#include <string>

namespace veltrix::ui {

struct Working {
    std::optional<Project> project = std::nullopt;  // none while nothing is loaded
    Identity identity{};

    bool operator==(const Working&) const = default;
};

// One template of the store's list; its identity is kept through renames.
struct TemplateEntry {
    QUuid id{};
    std::string name{};

    bool operator==(const TemplateEntry&) const = default;
};

}  // namespace veltrix::ui
