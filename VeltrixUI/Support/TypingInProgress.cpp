/*
 * Keeps a map from field id to the commit its unfinished typing waits for, and after each hold or
 * drop tells TypingHeld whether the map has entries, so anyChanged fires when the first draft
 * arrives and when the last one goes.
 */
#include "VeltrixUI/Support/TypingInProgress.h"

#include <QGuiApplication>
#include <QInputMethod>

#include <map>

namespace veltrix::ui {
namespace {

std::map<QUuid, std::function<void()>>& drafts() {
    static std::map<QUuid, std::function<void()>> shared;
    return shared;
}

void follow() { TypingHeld::shared().setAny(!drafts().empty()); }

}  // namespace

TypingHeld& TypingHeld::shared() {
    static TypingHeld held;
    return held;
}

void TypingHeld::setAny(bool any) {
    if (any_ == any) return;
    any_ = any;
    emit anyChanged();
}

namespace TypingInProgress {

void hold(const QUuid& field, std::function<void()> commit) {
    drafts()[field] = std::move(commit);
    follow();
}

void drop(const QUuid& field) {
    drafts().erase(field);
    follow();
}

void commit() {
    // Text still being composed becomes ordinary text first.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::inputMethod()->commit();
    // An action may call hold or drop, which change the map, so the loop runs over a copy.
    const auto copy = drafts();
    for (const auto& [field, action] : copy)
        if (action) action();
}

}  // namespace TypingInProgress
}  // namespace veltrix::ui
