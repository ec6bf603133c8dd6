/*
 * Holds the widgets the screens are made of, the two scrolling screen types and the accessibility
 * roles for them. Surface is the basic painted box, and badges, list sections and dividers build
 * on it. A screen is used in a fixed order: the constructor creates the centred column, the caller
 * adds content, and finish() adds the closing stretch and fits the height. After that,
 * VerticalScroller refits the content whenever it is resized or shown. installAccessibility()
 * hooks in the factory that matches widgets to roles by class name.
 */
#include "Mossgate/MossgateApp/Widgets.h"

#include "Mossgate/MossgateApp/Symbols.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace mossgate {

namespace {

// Reports a widget under a chosen role. For a leaf, the three child methods must agree that there
// are no children; that way a card button is read as one element and not as a button full of
// labels.
class RoleInterface : public QAccessibleWidget {
public:
    RoleInterface(QWidget* widget, QAccessible::Role role, bool leaf) : QAccessibleWidget(widget, role), leaf_(leaf) {}
    int childCount() const override { return leaf_ ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override { return leaf_ ? nullptr : QAccessibleWidget::child(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return leaf_ ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    // An explicit accessible name wins, then a label's own text, then whatever Qt's default gives.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
            if (auto* label = qobject_cast<QLabel*>(widget())) return label->text();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
            s.checkable = button->isCheckable();
            s.checked = button->isChecked();
            // A checked button also counts as selected, which is how the current tab is told apart
            // from the others.
            s.selected = button->isChecked();
        }
        return s;
    }

private:
    bool leaf_;
};

// Qt passes in the name of the object's class and then of its base classes. The names compared
// here include the namespace and must be changed along with the classes. Returning null leaves the
// widget to Qt's own handling.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (className == QLatin1String("mossgate::Heading")) return new RoleInterface(widget, QAccessible::Heading, true);
    if (className == QLatin1String("mossgate::CardButton") || className == QLatin1String("mossgate::BackButton"))
        return new RoleInterface(widget, QAccessible::Button, true);
    if (className == QLatin1String("mossgate::TabButton")) return new RoleInterface(widget, QAccessible::PageTab, true);
    if (className == QLatin1String("mossgate::Picture") || className == QLatin1String("mossgate::PlantBadge"))
        return new RoleInterface(widget, QAccessible::Graphic, true);
    return nullptr;
}

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

// Plain text keeps characters such as "<" from being read as markup. The colour goes into the
// label's own palette, so it doesn't follow that of the parent.
QLabel* makeText(const QString& text, const QFont& font, const QColor& color, bool wrap, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wrap);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Inside a card button a label would take the button's text role.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

void setStruckThrough(QLabel* label) {
    QFont f = label->font();
    f.setStrikeOut(true);
    label->setFont(f);
}

// Set up like a wrapping makeText() label, but a class of its own, because the accessibility
// factory recognises headings by class name.
Heading::Heading(const QString& text, const QFont& font, const QColor& color, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setWordWrap(true);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

// Both ends get the same colour, which paintEvent() takes as the sign for a plain fill.
Surface::Surface(QColor fill, double radius, QWidget* parent)
    : QWidget(parent), from_(fill), to_(fill), radius_(radius) {}

Surface::Surface(QColor from, QColor to, double radius, Direction direction, QWidget* parent)
    : QWidget(parent), from_(from), to_(to), radius_(radius), direction_(direction) {}

// Stores the symbol and asks for a repaint. An empty name means that no symbol is drawn.
void Surface::setSymbol(const QString& name, double size, QColor color) {
    symbol_ = name;
    symbolSize_ = size;
    symbolColor_ = color;
    update();
}

void Surface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QLinearGradient gradient(r.topLeft(), direction_ == Direction::diagonal ? r.bottomRight() : r.bottomLeft());
    gradient.setColorAt(0, from_);
    gradient.setColorAt(1, to_);
    const QBrush brush = from_ == to_ ? QBrush(from_) : QBrush(gradient);
    if (topOnly_) {
        p.setClipRect(r);
        // Rounds the top corners only: the shape is made taller by one radius and clipped to the
        // widget. At height 100 and radius 20 it is 120 tall, so its lower curves start at 100,
        // just outside the clip.
        p.fillPath(rounded(QRectF(r.x(), r.y(), r.width(), r.height() + radius_), radius_), brush);
        p.setClipping(false);
    } else {
        p.fillPath(rounded(r, radius_), brush);
    }
    if (!symbol_.isEmpty()) {
        const QRectF box(r.center().x() - symbolSize_ / 2, r.center().y() - symbolSize_ / 2, symbolSize_, symbolSize_);
        drawSymbol(p, symbol_, box, symbolColor_);
    }
}

Picture::Picture(const QString& symbol, double size, QColor color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(size), color_(color) {
    // Depends on size_ being set by the initialiser list, since sizeHint() reads it.
    setFixedSize(sizeHint());
}

// Rounds to whole pixels: a size of 20.7 becomes 21.
QSize Picture::sizeHint() const { return QSize(int(size_ + 0.5), int(size_ + 0.5)); }

void Picture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawSymbol(p, symbol_, rect(), color_);
}

// Corner and symbol grow with the badge. A size of 40 gives a radius of 12 and a symbol of 18.
PlantBadge::PlantBadge(const Plant& plant, double size, QWidget* parent)
    : Surface(plant.colors[0], plant.colors[1], size * 0.3, Direction::diagonal, parent) {
    setFixedSize(int(size), int(size));
    setSymbol(plant.symbol, size * 0.45, Qt::white);
}

CardButton::CardButton(QWidget* parent) : QAbstractButton(parent), body_(new QVBoxLayout(this)) {
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    setFocusPolicy(Qt::NoFocus);
}

// Call this after the labels have been added, and again if they change, because it takes a
// snapshot. It joins the texts of all nested labels that aren't empty, for example "Monty, Living
// room". The name matters because the button's accessibility interface hides its children.
void CardButton::setLabelFromTexts() {
    QStringList texts;
    for (QLabel* label : findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    setAccessibleName(texts.join(QStringLiteral(", ")));
}

// The size comes from the body layout, so the button follows the content put into it.
QSize CardButton::sizeHint() const { return body_->sizeHint(); }
QSize CardButton::minimumSizeHint() const { return body_->minimumSize(); }

void CardButton::setFill(QColor fill, double radius) {
    fill_ = fill;
    radius_ = radius;
}

void CardButton::paintEvent(QPaintEvent*) {
    // A fully transparent fill paints nothing, and the parent's background shows through.
    if (fill_.alpha() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(rounded(rect(), radius_), fill_);
}

// Exclusive buttons under the same parent form a group, so checking one tab unchecks the one
// before. The text is kept in the button for painting and repeated as the accessible name.
TabButton::TabButton(const QString& symbol, const QString& label, const Environment& env, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), env_(env) {
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setAutoExclusive(true);
    setFocusPolicy(Qt::NoFocus);
}

// The painted parts are placed for this height: the symbol covers 4 to 30 and the label 32 to 46.
QSize TabButton::sizeHint() const { return QSize(80, 49); }

void TabButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Colors& c = colors(env_.dark);
    const QColor tint = isChecked() ? c.accent : c.secondaryLabel;
    drawSymbol(p, symbol_, QRectF(width() / 2.0 - 13, 4, 26, 26), tint);
    Environment fixed = env_;
    fixed.textScale = 1.0;  // tab labels keep their size, as on the device
    QFont f = font();
    f = textFont(TextStyle::caption, fixed, QFont::Medium);
    // Replaces the caption size, while family and weight stay as textFont() chose them.
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(tint);
    p.drawText(QRectF(0, 32, width(), 14), Qt::AlignHCenter | Qt::AlignTop, text());
}

BackButton::BackButton(const QString& title, const Environment& env, QWidget* parent)
    : QAbstractButton(parent), env_(env) {
    setObjectName(QStringLiteral("BackButton"));
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
}

// Measured with the same font that paintEvent() uses. The text is drawn from 26, so 28 leaves 2
// pixels to spare; keep the two in step.
QSize BackButton::sizeHint() const {
    QFontMetrics m(textFont(TextStyle::body, env_));
    return QSize(28 + m.horizontalAdvance(text()), 44);
}

void BackButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = colors(env_.dark).accent;
    drawSymbol(p, QStringLiteral("chevron.left"), QRectF(0, height() / 2.0 - 11, 22, 22), tint);
    p.setFont(textFont(TextStyle::body, env_));
    p.setPen(tint);
    p.drawText(QRectF(26, 0, width() - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

namespace {

// The centred column, margins on every side.
QWidget* centredColumn(QScrollArea* area, const Environment& env, const QColor& background, int maxWidth,
                       QVBoxLayout** column) {
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette p = content->palette();
    p.setColor(QPalette::Window, background);
    content->setPalette(p);
    auto* row = new QHBoxLayout(content);
    const int m = int(env.margin());
    row->setContentsMargins(m, m, m, m);
    row->addStretch(1);
    auto* inner = new QWidget;
    inner->setMaximumWidth(maxWidth);
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    *column = new QVBoxLayout(inner);
    (*column)->setContentsMargins(0, 0, 0, 0);
    // The weight of 100 against 1 on each side gives the column nearly all the width until it
    // reaches maxWidth; the stretches then share the rest. With 960 available and a limit of 720,
    // each side gets 120.
    row->addWidget(inner, 100);
    row->addStretch(1);
    area->setWidget(content);
    // fitContent() sets the content's size itself, so the scroll area must not resize it as well.
    area->setWidgetResizable(false);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setAutoFillBackground(true);
    area->viewport()->setAutoFillBackground(true);
    QPalette vp = area->viewport()->palette();
    vp.setColor(QPalette::Window, background);
    area->viewport()->setPalette(vp);
    area->setPalette(vp);
    return content;
}

}  // namespace

// Gives the content the viewport's width, so nothing has to scroll sideways, and then the height
// it needs at that width. Does nothing while there is no content or layout yet.
void VerticalScroller::fitContent() {
    QWidget* content = widget();
    if (!content || !content->layout()) return;
    const int width = viewport()->width();
    QLayout* layout = content->layout();
    // Brings the layout up to date first, so that recently added widgets count in the height.
    layout->activate();
    // Wrapped labels get taller as the width shrinks, so their height has to be asked for at this
    // width; the plain size hint would not tell.
    const int needed =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    // Short content is stretched to fill the viewport: 600 needed in 860 gives 860, while 1400
    // stays 1400 and scrolls.
    content->resize(width, std::max(needed, viewport()->height()));
}

// The base class goes first; a new width can change line breaks and with them the height.
void VerticalScroller::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitContent();
}

void VerticalScroller::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    fitContent();
}

ScrollScreen::ScrollScreen(const QString& identifier, const Environment& env, double spacing, int maxWidth,
                           QWidget* parent)
    : VerticalScroller(parent) {
    setObjectName(identifier);
    centredColumn(this, env, colors(env.dark).background, maxWidth, &column_);
    column_->setSpacing(int(spacing));
}

// Call once, after the last widget. The stretch takes up spare height at the bottom, and anything
// added later would land below it.
void ScrollScreen::finish() {
    column_->addStretch(1);
    fitContent();
}

ListScreen::ListScreen(const QString& identifier, const Environment& env, QWidget* parent)
    : VerticalScroller(parent), env_(env) {
    setObjectName(identifier);
    centredColumn(this, env, colors(env.dark).grouped, 720, &column_);
    // No general spacing here, because addSection() sets its own gaps: 24 between sections but
    // only 6 between a heading and its rows.
    column_->setSpacing(0);
}

// Returns the layout that the caller fills with rows. The first section gets no gap above it, and
// a null header is simply left out. A plain section has no fill or rounded corners of its own.
QVBoxLayout* ListScreen::addSection(QWidget* header, bool plain) {
    if (column_->count() > 0) column_->addSpacing(24);
    if (header) {
        auto* wrap = new QHBoxLayout;
        wrap->setContentsMargins(16, 0, 16, 6);
        wrap->addWidget(header);
        column_->addLayout(wrap);
    }
    // The cast gives both branches of the conditional the same pointer type.
    QWidget* surface = plain ? new QWidget : static_cast<QWidget*>(new Surface(colors(env_.dark).row, 10));
    auto* rows = new QVBoxLayout(surface);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    column_->addWidget(surface);
    return rows;
}

// The outer widget spans the full row, and its left margin pushes the coloured line in by the
// indent.
QWidget* makeDivider(double indent, const QColor& color) {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    auto* lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(int(indent), 0, 0, 0);
    auto* fill = new Surface(color, 0);
    fill->setFixedHeight(1);
    lineLayout->addWidget(fill);
    return line;
}

void ListScreen::addDivider(QVBoxLayout* section, double indent) {
    section->addWidget(makeDivider(indent, colors(env_.dark).separator));
}

// Same rule as for ScrollScreen: call it once all sections have been filled.
void ListScreen::finish() {
    column_->addStretch(1);
    fitContent();
}

}  // namespace mossgate
