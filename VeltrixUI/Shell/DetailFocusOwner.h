#pragma once
// Who holds the keyboard in the detail column: the stage of a page pushed
// over it, or the grid beneath. It follows the detail path: a page pushed
// gives the stage the keys, the last page popped gives them back to the
// grid; pages and the column act on its changes. One per column.

#include "VeltrixUI/Values/WindowRouting.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace veltrix::ui {

class WindowState;

class DetailFocusOwner : public QObject {
    Q_OBJECT
public:
    explicit DetailFocusOwner(WindowState& model, QObject* parent = nullptr);

    const std::optional<DetailFocus>& focus() const { return focus_; }
    void setFocus(std::optional<DetailFocus> focus);

signals:
    void focusChanged();

private:
    void followPath();

    QPointer<WindowState> model_;
    std::optional<DetailFocus> focus_;
    bool pushed_;
};

}  // namespace veltrix::ui
