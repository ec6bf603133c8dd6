#pragma once
// One line of the Tools pane: a status glyph, a title with detail lines, and
// an optional fix at the right end.

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;
class QLabel;

namespace veltrix::ui {

class CheckRow : public QWidget {
    Q_OBJECT
public:
    enum class Glyph { neutral, checking, passed, failed };

    explicit CheckRow(QWidget* parent = nullptr);
    // Replaces the whole row.
    void set(Glyph glyph, const QString& symbol, const QString& title, QWidget* detail, QWidget* fix);

private:
    QHBoxLayout* layout_;
};

}  // namespace veltrix::ui
