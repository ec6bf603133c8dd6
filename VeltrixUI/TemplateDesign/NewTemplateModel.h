#pragma once
// The form of the New Template sheet: so far only what it starts from, the
// store and the set the window showed when it was asked for.

#include <QObject>

#include <optional>
#include <string>

namespace veltrix::ui {

class ProjectStore;

class NewTemplateModel : public QObject {
    Q_OBJECT
public:
    NewTemplateModel(ProjectStore& store, std::optional<std::string> current, QObject* parent = nullptr)
        : QObject(parent), store_(store), current_(std::move(current)) {}

    ProjectStore& store() const { return store_; }
    // The set the new template is first made for, when the window showed one.
    const std::optional<std::string>& current() const { return current_; }

private:
    ProjectStore& store_;
    std::optional<std::string> current_;
};

}  // namespace veltrix::ui
