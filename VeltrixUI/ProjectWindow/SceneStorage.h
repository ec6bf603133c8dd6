#pragma once
// One project window's own view state ("route", "sections", "inspector",
// "runLog", "memory", "frame"), kept by the window registry as one record per
// window and handed back only to windows restored at launch. Stored data that
// does not decode counts as absent.

#include "VeltrixUI/ProjectWindow/WindowFrame.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <QByteArray>

#include <optional>
#include <set>
#include <string>

namespace veltrix::ui {

struct SceneStorage {
    std::optional<QByteArray> route;
    std::optional<QByteArray> sections;
    bool inspector = true;
    bool runLog = false;
    std::optional<QByteArray> memory;
    std::optional<WindowFrame> frame;

    // A missing or unreadable record, or an unreadable field, gives the initial values.
    static SceneStorage decoded(const std::optional<std::string>& record);
    std::string encoded() const;

    // The stored route; none when nothing is stored or it does not decode.
    std::optional<ContentRoute> storedRoute() const;
    void storeRoute(const std::optional<ContentRoute>& route);
    // Sets, Templates and Exports unless something readable is stored.
    std::set<SidebarSection> expanded() const;
    void storeExpanded(const std::set<SidebarSection>& sections);

    bool operator==(const SceneStorage&) const = default;
};

}  // namespace veltrix::ui
