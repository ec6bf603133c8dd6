#pragma once
// A picker whose long entries do not widen its layout: it asks for a few
// characters' room, grows with its column, and draws the chosen entry cut in
// the middle to the width it gets, the list's entries likewise.

#include <QComboBox>

namespace veltrix::ui {

class ElidedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ElidedComboBox(QWidget* parent = nullptr);

    // The chosen entry as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace veltrix::ui
