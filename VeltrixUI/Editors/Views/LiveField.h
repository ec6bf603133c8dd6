#pragma once
// A one-line field for a value stored as data but edited as text: it writes
// on every keystroke whose canonical form differs from the value shown,
// keeps the text as typed while it has focus, follows changes from
// elsewhere (undo) unless its own text already reads as them, and shows the
// canonical form once focus leaves.

#include <QLineEdit>

#include <functional>

namespace veltrix::ui {

class LiveField : public QLineEdit {
    Q_OBJECT
public:
    using Canonical = std::function<QString(const QString&)>;
    using Commit = std::function<void(const QString&)>;

    LiveField(const QString& prompt, Commit commit, Canonical canonical = {}, QWidget* parent = nullptr);

    // The model's value now, in its canonical form.
    void setValue(const QString& value);
    const QString& value() const { return value_; }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString canonical(const QString& text) const { return canonical_ ? canonical_(text) : text; }

    Commit commit_;
    Canonical canonical_;
    QString value_;
};

}  // namespace veltrix::ui
