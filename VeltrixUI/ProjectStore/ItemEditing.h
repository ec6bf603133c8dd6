#pragma once
// Adding, duplicating, renaming and deleting the items of a working copy, with
// the name checks and sentences. Each operation changes only the working copy
// or the template list; the caller makes it one named undo step.

#include "VeltrixUI/ProjectStore/Deletion.h"
#include "VeltrixUI/ProjectStore/EditingStore.h"
#include "VeltrixUI/Values/EditableKind.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix::ui::ItemEditing {

// Names of the kind: templates in list order, the others sorted.
std::vector<std::string> names(const EditingStore& store, EditableKind kind);
std::optional<QUuid> identityOf(const EditingStore& store, EditableKind kind, const std::string& name);
// Lower-cased names that other items' files of the kind carry until the save.
std::set<std::string> held(const EditingStore& store, EditableKind kind, const std::optional<QUuid>& except);
// The sentence refusing a name whose files' names would pass what a disk
// allows, or none; flows and profiles name no file.
std::optional<std::string> nameTooLong(const EditingStore& store, EditableKind kind, const std::string& name);
// The sentence refusing a new, duplicated or renamed item's name, or none.
std::optional<std::string> nameProblem(const EditingStore& store, EditableKind kind, const std::string& name,
                                       const std::optional<std::string>& renaming = std::nullopt);
std::string freeName(const EditingStore& store, const std::string& base, EditableKind kind);
std::string freeStatePath(const EditingStore& store, const std::string& name);

// The new item's name; none for a set (sets come from addSet) or without a project.
std::optional<std::string> add(EditingStore& store, EditableKind kind);
Template newTemplate(const EditingStore& store, const std::optional<std::string>& setName);
void addSet(EditingStore& store, const std::string& name, CaptureSet set);
// The copy's name; none when there was nothing to copy.
std::optional<std::string> duplicate(EditingStore& store, EditableKind kind, const std::string& name);

// A sentence when refused; none when done or when there was nothing to do.
std::optional<std::string> rename(EditingStore& store, EditableKind kind, const std::string& from,
                                  const std::string& to);
std::optional<std::string> renameFrame(EditingStore& store, const std::string& from, const std::string& to,
                                       const std::string& setName);
std::optional<std::string> renameBlocksRun(const EditingStore& store, const std::string& setName);
Deletion deletion(EditingStore& store, EditableKind kind, const std::string& name);
// Deletes only what deletion() of this moment allows.
void deleteItem(EditingStore& store, EditableKind kind, const std::string& name);

// Names inside a sentence: "a", "a and b", "a, b and c", "a, b, c and 2 more".
std::string list(const std::vector<std::string>& names);

}  // namespace veltrix::ui::ItemEditing
