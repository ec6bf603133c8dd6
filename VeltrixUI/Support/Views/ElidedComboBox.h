#pragma once
// A picker whose long entries do not widen its layout: it asks for a few
// characters' room, grows with its column, and draws the chosen entry cut in
// the middle to the width it gets, the list's entries likewise. One that
// asks for its chosen entry's width shows it whole where the row has room.

#include <QComboBox>

namespace veltrix::ui {

class ElidedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ElidedComboBox(QWidget* parent = nullptr);

    // The chosen entry as drawn at the current width.
    QString shownText() const;
    // Whether the picker asks for room for the whole chosen entry (still
    // content with a few characters' when its row is narrow).
    void setAsksForChosenEntry(bool asks);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool asksForChosenEntry_ = false;
};

}  // namespace veltrix::ui
