#pragma once
// Text fields whose typing reaches the project only when editing ends. Any
// command that acts on the project first commits them, and Save counts them
// as unsaved work.

#include <QObject>
#include <QUuid>

#include <functional>

namespace veltrix::ui {

class TypingHeld : public QObject {
    Q_OBJECT
public:
    static TypingHeld& shared();
    bool any() const { return any_; }
    void setAny(bool any);

signals:
    void anyChanged();

private:
    bool any_ = false;
};

namespace TypingInProgress {
void hold(const QUuid& field, std::function<void()> commit);
void drop(const QUuid& field);
// Calls every registered commit; the drafts stay registered.
void commit();
}  // namespace TypingInProgress

}  // namespace veltrix::ui
