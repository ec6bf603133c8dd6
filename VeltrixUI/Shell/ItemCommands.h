#pragma once
// The project's items as the sidebar and the window's sheets edit them:
// rename in place, duplicate, delete once the user has confirmed, new sets
// and templates, and where an item is on disk. The window model implements it.

#include "VeltrixUI/ProjectStore/Deletion.h"
#include "VeltrixUI/Values/EditableKind.h"

#include <QObject>

#include <filesystem>
#include <optional>
#include <string>

namespace veltrix {
struct CaptureSet;
}

namespace veltrix::ui {

// A deletion to confirm, told on every assignment.
class ItemEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void pendingDeletionChanged();
};

class ItemCommands {
public:
    virtual ~ItemCommands() = default;

    ItemEvents& itemEvents() { return events_; }

    // The deletion waiting for the user's answer; tells on every assignment.
    virtual const std::optional<PendingDeletion>& pendingDeletion() const = 0;
    virtual void setPendingDeletion(std::optional<PendingDeletion> deletion) = 0;
    virtual void confirmDelete(const PendingDeletion& deletion) = 0;
    // True when the item now has the typed name; a refusal goes to `renameProblem`.
    virtual bool rename(EditableKind kind, const std::string& current, const std::string& typed) = 0;
    virtual void duplicate(EditableKind kind, const std::string& name) = 0;
    virtual void addSet(const std::string& name, CaptureSet set) = 0;
    virtual void createTemplate(const std::string& name, const std::string& source) = 0;
    // What Show in Finder reveals; none for an item with nothing on disk.
    virtual std::optional<std::filesystem::path> finderPath(EditableKind kind, const std::string& name) const = 0;

private:
    ItemEvents events_;
};

}  // namespace veltrix::ui
