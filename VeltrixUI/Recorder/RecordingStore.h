#pragma once
// What a recording reads and writes of its project store, which sits above
// it; apart from the recording itself, so the store's header does not bring
// the recording engine to every file that reads the store.

#include "VeltrixKit/Project/Project.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QObject;

namespace veltrix::ui {

class FlowNotes;

class RecordingStore {
public:
    virtual ~RecordingStore() = default;
    virtual const std::optional<Project>& project() const = 0;
    virtual void setProject(std::optional<Project> project) = 0;
    // `body` as one undo step of its own named `name`.
    virtual void edit(const QString& name, const std::function<void()>& body) = 0;
    virtual FlowNotes& flowNotes(const std::string& flow) = 0;
    // The app's name as the user knows it.
    virtual std::string appName() const = 0;
    // The store as an object: for a weak hold and for watching its working copy.
    virtual QObject* storeObject() = 0;
    virtual QMetaObject::Connection watchWorking(QObject* receiver, std::function<void()> changed) = 0;
};

}  // namespace veltrix::ui
