#pragma once
// The window's Quick Look as the feature areas drive it, and its signals.
// The window model implements it.

#include <QObject>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

// Quick Look's changes.
class QuickLookEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void quickLookChanged();
    void quickLookItemsChanged();
};

class QuickLookControl {
public:
    virtual ~QuickLookControl() = default;

    QuickLookEvents& quickLookEvents() { return events_; }

    // The picture in Quick Look; none: closed.
    virtual const std::optional<std::filesystem::path>& quickLook() const = 0;
    // Opening takes the pictures there as its list, closing empties it.
    virtual void setQuickLook(std::optional<std::filesystem::path> picture) = 0;
    // The pictures its arrow keys step through.
    virtual const std::vector<std::filesystem::path>& quickLookItems() const = 0;
    // What it says of its picture in place of the file's name; none: the name.
    virtual std::optional<std::string> quickLookCaption() const = 0;
    virtual void toggleQuickLook() = 0;
    // Drops from Quick Look's items the pictures no cell names any more.
    virtual void refreshQuickLook() = 0;

private:
    QuickLookEvents events_;
};

}  // namespace veltrix::ui
