#pragma once
// Edits an element query: a field for each condition it uses or the user
// added, in one fixed order, an "Add Condition" menu of the others, and where
// the step needs them the time-out stepper and the "Wait for it to
// disappear" switch. Every change writes the whole query back.

#include "VeltrixKit/Project/ElementQuery.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <set>

class QCheckBox;
class QFormLayout;
class QLabel;
class QToolButton;

namespace veltrix::ui {

class Stepper;

class QueryEditor : public QWidget {
    Q_OBJECT
public:
    using Read = std::function<ElementQuery()>;
    using Write = std::function<void(const ElementQuery&)>;

    QueryEditor(Read read, Write write, bool allowsAbsent, bool showsTimeout, QWidget* parent = nullptr);

    // Follows the query as it is now.
    void refresh();
    QToolButton* addCondition() const { return add_; }

private:
    void rebuild();

    Read read_;
    Write write_;
    std::set<QString> added_;
    QFormLayout* fields_;
    QToolButton* add_;
    QLabel* timeoutLabel_ = nullptr;
    Stepper* timeout_ = nullptr;
    QCheckBox* absent_ = nullptr;
    std::vector<QString> shown_;
};

}  // namespace veltrix::ui
