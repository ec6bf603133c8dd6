#pragma once
// The small search field that filters a pane's content: a line edit with a
// clear button and a placeholder prompt, bound both ways to its owner's text,
// and a focus-request counter with which the owner moves the keyboard focus
// into it.

#include <QLineEdit>

namespace veltrix::ui {

class ContentSearchField : public QLineEdit {
    Q_OBJECT
public:
    // The prompt is set here only.
    explicit ContentSearchField(const QString& prompt, QWidget* parent = nullptr);

    // The owner's text; shown only when it differs from the field's.
    void setBoundText(const QString& text);
    // When the value differs from the last one seen (0 at first), the field
    // takes its window's keyboard focus; a request while it is in no shown
    // window is used up without effect.
    void setFocusRequest(int request);
    int focusRequest() const { return focusRequest_; }

signals:
    // Every edit by the user, keystroke by keystroke, the clear button included.
    void edited(const QString& text);

private:
    int focusRequest_ = 0;
};

}  // namespace veltrix::ui
