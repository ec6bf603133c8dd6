/*
 * Keeps a section's open flag in step with the user defaults: read once at construction, written
 * by `setExpanded`, and read again whenever the store reports a change to this title's key.
 */
#include "VeltrixUI/Inspector/InspectorSectionState.h"

#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/UserDefaults.h"

namespace veltrix::ui {
namespace {

bool storedExpansion(const UserDefaults& defaults, const QString& title) {
    return defaults.boolean(InspectorSectionState::key(title).toStdString()).value_or(true);
}

}  // namespace

QString InspectorSectionState::key(const QString& title) { return QStringLiteral("InspectorSection ") + title; }

InspectorSectionState::InspectorSectionState(QString title, QObject* parent)
    : InspectorSectionState(std::move(title), UserDefaults::standard(), parent) {}

// `title_` is declared before `expanded_`, so it is already initialised when the stored flag is
// looked up with it.
InspectorSectionState::InspectorSectionState(QString title, UserDefaults& defaults, QObject* parent)
    : QObject(parent), title_(std::move(title)), defaults_(&defaults), expanded_(storedExpansion(defaults, title_)) {
    connect(&defaults, &UserDefaults::changed, this, [this](const QString& changedKey) {
        if (changedKey == key(title_)) follow();
    });
}

void InspectorSectionState::setExpanded(bool expanded) {
    // The pointer is null once the store is destroyed; then only the local flag changes.
    if (defaults_) defaults_->set(key(title_).toStdString(), expanded);
    // The store may refuse the write; the flag still follows the user here.
    assign(this, expanded_, expanded, &InspectorSectionState::expandedChanged);
}

// Runs only from the store's own signal, so `defaults_` needs no null check here.
void InspectorSectionState::follow() {
    assign(this, expanded_, storedExpansion(*defaults_, title_), &InspectorSectionState::expandedChanged);
}

}  // namespace veltrix::ui
