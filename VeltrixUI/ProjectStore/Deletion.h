#pragma once
// What deleting an item means, said before the user confirms it.

#include "VeltrixUI/Values/EditableKind.h"

#include <string>

namespace veltrix::ui {

struct Deletion {
    std::string title;
    std::string message;
    bool canDelete = false;

    bool operator==(const Deletion&) const = default;
};

struct PendingDeletion {
    EditableKind kind = EditableKind::set;
    std::string name;
    Deletion deletion;

    // "set:home", "state:cart".
    std::string id() const { return std::string(EditableKinds::rawValue(kind)) + ":" + name; }
    bool operator==(const PendingDeletion&) const = default;
};

}  // namespace veltrix::ui
