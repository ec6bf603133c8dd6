#pragma once
// The app's building blocks: texts, headings, rounded surfaces, plant badges,
// tappable cards, tab and back buttons, and the centred scrolling column the
// screens share.

#include "Mossgate/MossgateApp/Garden.h"
#include "Mossgate/MossgateApp/Theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

namespace mossgate {

// Gives the app's own widgets the roles an iOS screen has (heading, tab
// button, image, a card that is one button); call once per process.
void installAccessibility();

QLabel* makeText(const QString& text, const QFont& font, const QColor& color, bool wrap = true,
                 QWidget* parent = nullptr);
// Strikes the text through and fades it, as a done task reads.
void setStruckThrough(QLabel* label);

class Heading : public QLabel {
    Q_OBJECT
public:
    Heading(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
};

// A rounded surface filled with one colour or a two-colour gradient.
class Surface : public QWidget {
    Q_OBJECT
public:
    enum class Direction { diagonal, vertical };
    Surface(QColor fill, double radius, QWidget* parent = nullptr);
    Surface(QColor from, QColor to, double radius, Direction direction = Direction::diagonal,
            QWidget* parent = nullptr);
    void setSymbol(const QString& name, double size, QColor color);  // drawn centred over the fill
    void setTopCornersOnly(bool on) { topOnly_ = on; }               // a band at the top of a card

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor from_, to_;
    double radius_;
    Direction direction_ = Direction::diagonal;
    QString symbol_;
    double symbolSize_ = 0;
    QColor symbolColor_;
    bool topOnly_ = false;
};

// A one-point divider line, indented from the leading edge.
QWidget* makeDivider(double indent, const QColor& color);

// A symbol alone, as an image of the screen.
class Picture : public QWidget {
    Q_OBJECT
public:
    Picture(const QString& symbol, double size, QColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    double size_;
    QColor color_;
};

// The square symbol badge of a plant.
class PlantBadge : public Surface {
    Q_OBJECT
public:
    PlantBadge(const Plant& plant, double size, QWidget* parent = nullptr);
};

// A card that is one button for the accessibility tree: its label joins the
// texts it shows, and its parts stay out of the tree.
class CardButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CardButton(QWidget* parent = nullptr);
    void setFill(QColor fill, double radius);
    QVBoxLayout* body() const { return body_; }
    void setLabelFromTexts();  // joins the texts of its labels, in order
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* body_;
    QColor fill_ = Qt::transparent;
    double radius_ = 0;
};

class TabButton : public QAbstractButton {
    Q_OBJECT
public:
    TabButton(const QString& symbol, const QString& label, const Environment& env, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    Environment env_;
};

class BackButton : public QAbstractButton {
    Q_OBJECT
public:
    BackButton(const QString& title, const Environment& env, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Environment env_;
};

// A vertical scroll view whose content is as wide as the view and as tall as
// its texts need at that width.
class VerticalScroller : public QScrollArea {
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;
    void fitContent();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// A vertical scroll view holding one column, at most `maxWidth` points wide
// and centred, with the default margins.
class ScrollScreen : public VerticalScroller {
    Q_OBJECT
public:
    ScrollScreen(const QString& identifier, const Environment& env, double spacing, int maxWidth = 720,
                 QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    void finish();  // pushes the content to the top

private:
    QVBoxLayout* column_;
};

// A list in the platform's grouped style: sections with an optional header,
// rows on rounded surfaces separated by dividers.
class ListScreen : public VerticalScroller {
    Q_OBJECT
public:
    ListScreen(const QString& identifier, const Environment& env, QWidget* parent = nullptr);
    // Adds a section and returns the surface to fill with rows.
    QVBoxLayout* addSection(QWidget* header, bool plain = false);
    void addDivider(QVBoxLayout* section, double indent);
    void finish();

private:
    Environment env_;
    QVBoxLayout* column_;
};

}  // namespace mossgate
