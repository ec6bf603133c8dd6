#pragma once
// A scrolling box drawn as a card: the content's background in a rounded
// rectangle (radius 10) outlined inside its edge by a one-point separator
// line. The checklist's rows and the guide's steps sit in one.

#include <QScrollArea>

namespace veltrix::ui {

class CardBox : public QScrollArea {
    Q_OBJECT
public:
    explicit CardBox(QWidget* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace veltrix::ui
