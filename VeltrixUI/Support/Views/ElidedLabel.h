#pragma once
// A label of one line (or a few) that cuts its text to the width it gets
// instead of growing the layout; the whole text stays in text() for
// tooltips and accessibility. Several lines break between words, inside a
// word only where it alone is wider than the line, and only what still
// does not fit is cut. A selectable one shows what fits through a plain
// label inside it, line by line, so the mouse selects what is seen.

#include <QLabel>

namespace veltrix::ui {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);

    // A named line of text in its weight, at that many points of the text scale.
    static ElidedLabel* line(const QString& name, Qt::TextElideMode mode, QFont::Weight weight, double points = 13);
    // In the palette's secondary label colour.
    void setSecondary();
    // Wraps over up to that many lines, and cuts what does not fit in them.
    void setMaximumLines(int lines);
    int maximumLines() const { return lines_; }
    // The shown text can be selected with the mouse and copied.
    void setSelectable();
    bool isSelectable() const { return shown_ != nullptr; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return lines_ > 1; }
    int heightForWidth(int width) const override;
    // The text as drawn at the current width, its lines joined by line feeds.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The lines drawn in that width.
    const QStringList& linesIn(int width) const;
    void showSelectable();

    Qt::TextElideMode mode_;
    int lines_ = 1;
    QLabel* shown_ = nullptr;
    // The last lines laid out: layouts ask for the same width many times.
    struct Laid {
        QString text;
        QFont font;
        int width = -1;
        QStringList lines;
    };
    mutable Laid laid_;
};

// A tooltip for a text that may be long: rich text, so it wraps to a readable
// width instead of running past the screen in one line; line breaks kept.
QString wrappingToolTip(const QString& text);

}  // namespace veltrix::ui
