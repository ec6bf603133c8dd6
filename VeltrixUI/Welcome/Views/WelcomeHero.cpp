/*
 * Builds the hero from top to bottom: icon and names, tagline, a stretching slot for the fan, and
 * two buttons, over a gradient that paintEvent draws. Colours are fixed through palettes and a
 * style sheet, so they don't follow the desktop. The fan is a direct child outside the layout, and
 * an event filter on the slot passes the slot's position and height on to it. The two callbacks
 * handed to the constructor end up in the buttons' click connections.
 */
#include "VeltrixUI/Welcome/Views/WelcomeHero.h"

#include "VeltrixPlatform/AppBundle.h"
#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Support/AppIcon.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/Welcome/Views/WelcomeFan.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace veltrix::ui {

namespace {

const QColor white(255, 255, 255);

// White at the given opacity, from 0 to 1: 0.6 comes out as alpha 153 of 255.
QColor faded(double opacity) {
    QColor ink = white;
    ink.setAlphaF(static_cast<float>(opacity));
    return ink;
}

// The ink goes into a copy of the label's own palette, so no other widget changes colour. The role
// is set to WindowText as well, since under another role the label would not use the ink.
QLabel* heroLabel(const QString& text, const QFont& font, const QColor& ink, bool wraps = false) {
    QLabel* label = TextStyles::label(text, font, std::nullopt, wraps);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink);
    label->setPalette(palette);
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

// The application's own icon, never the window icon, which carries a run's
// progress and badge: 58 points drawn into 46 of layout, its transparent
// margin overhanging on every side.
class HeroIcon : public QWidget {
public:
    HeroIcon() {
        setObjectName("heroIcon");
        setFixedSize(46, 46);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // 46 + 6 + 6 = 58. Painting is clipped to the widget, so the outer six points on each side
        // are not drawn.
        AppIcon::icon().paint(&painter, rect().adjusted(-6, -6, 6, 6));
    }
};

}  // namespace

QString WelcomeHero::version(const AppBundle& bundle) {
    const auto shortVersion = bundle.text("CFBundleShortVersionString");
    return shortVersion ? "Version " + QString::fromStdString(*shortVersion) : QString();
}

// The button comes back without a parent, so the caller must put it in a layout or widget that
// takes ownership, as the constructor does.
QPushButton* WelcomeHero::heroButton(const QString& title, const QString& symbol, const QString& shortcut,
                                     std::function<void()> action) {
    auto* button = new QPushButton;
    // The title is shown by a label and the button's own text stays empty, so assistive tools need
    // the name given here.
    button->setAccessibleName(title);
    // QPushButton takes its size hint from its own text and icon, not from the layout inside it,
    // so the height has to be set.
    button->setMinimumHeight(38);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        "QPushButton { background: rgba(255, 255, 255, 30); border: 1px solid rgba(255, 255, 255, 56);"
        " border-radius: 9px; padding: 1px; }"
        "QPushButton:hover { background: rgba(255, 255, 255, 46); }"
        "QPushButton:pressed { background: rgba(255, 255, 255, 66); }"
        // The keyboard's ring, plain on the gradient in either look; the
        // padding it takes keeps the title in place.
        "QPushButton:focus { border: 2px solid rgba(255, 255, 255, 235); padding: 0px; }");
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    auto* icon = new QLabel;
    icon->setFixedWidth(16);
    icon->setPixmap(SymbolIcons::icon(symbol, white, 16).pixmap(16, 16));
    row->addWidget(icon);
    auto* name = heroLabel(title, TextStyles::body(true), white);
    name->setObjectName("heroButtonTitle");
    row->addWidget(name);
    row->addStretch(1);
    auto* hint = heroLabel(shortcut, TextStyles::caption(), faded(0.6));
    hint->setObjectName("heroButtonHint");
    row->addWidget(hint);
    // Leaves the pointer to the button over its whole face, labels included.
    for (QLabel* label : {icon, name, hint}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // An empty action is allowed and makes the click do nothing. The lambda owns the action, which
    // lives as long as the button's connection.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action) action();
    });
    return button;
}

WelcomeHero::WelcomeHero(std::function<void()> newProject, std::function<void()> openProject, QWidget* parent)
    : QWidget(parent) {
    setObjectName("welcomeHero");
    // Dark whatever the desktop's look: its own palette, white text.
    QPalette dark = applicationPalette(Appearance::dark);
    dark.setColor(QPalette::WindowText, white);
    setPalette(dark);
    setFixedWidth(columnWidth);

    auto* column = new QVBoxLayout(this);
    // The side margins leave 420 − 72 = 348 points for the rows; the tagline wraps a little
    // earlier, at 330.
    column->setContentsMargins(36, 12, 36, 34);
    column->setSpacing(16);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(new HeroIcon);
    auto* names = new QWidget;
    auto* nameLines = TextStyles::column(names, 2);
    auto* title = heroLabel("Veltrix", TextStyles::sized(24, QFont::Bold), white);
    title->setObjectName("heroTitle");
    nameLines->addWidget(title);
    auto* versionLine = heroLabel(version(AppBundle::built()), TextStyles::caption(), faded(0.6));
    versionLine->setObjectName("heroVersion");
    nameLines->addWidget(versionLine);
    headerRow->addWidget(names);
    headerRow->addStretch(1);
    column->addWidget(header);

    auto* taglineLabel = heroLabel(tagline, TextStyles::sized(15), faded(0.86), true);
    taglineLabel->setObjectName("heroTagline");
    taglineLabel->setMaximumWidth(330);
    column->addWidget(taglineLabel);

    // The turned cards reach past the column's margins: the layout keeps a
    // slot, and the fan spans the hero's full width at the slot's height.
    fan_ = new WelcomeFan(QSizeF(126, 274), 12, 78, this);
    fan_->setImages(SampleProject::fanImages());
    fan_->setAttribute(Qt::WA_TransparentForMouseEvents);
    fanSlot_ = new QWidget;
    fanSlot_->setObjectName("welcomeFanSlot");
    fanSlot_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Outside the layout the fan's own size hint counts for nothing, so the slot asks for the
    // height on its behalf. It asks for no width, as the fan gets the hero's.
    fanSlot_->setMinimumHeight(fan_->sizeHint().height());
    // The fan gets its geometry only through this filter, beginning with the slot's first move or
    // resize. Both pointers are set by now, as eventFilter needs.
    fanSlot_->installEventFilter(this);
    // The slot alone stretches, so spare height goes to the fan and the buttons stay at the foot.
    column->addWidget(fanSlot_, 1);

    auto* buttons = new QWidget;
    buttons->setFixedWidth(250);
    auto* buttonColumn = TextStyles::column(buttons, 8);
    newProject_ = heroButton("New Project…", "plus", "Ctrl+N", std::move(newProject));
    newProject_->setObjectName("heroNewProject");
    openProject_ = heroButton("Open Project…", "folder", "Ctrl+O", std::move(openProject));
    openProject_->setObjectName("heroOpenProject");
    buttonColumn->addWidget(newProject_);
    buttonColumn->addWidget(openProject_);
    column->addWidget(buttons);
}

// The slot and the fan are both children of the hero, so the slot's y serves the fan unchanged.
// Moves count as well as resizes, because a change in the rows above can shift the slot without
// altering its size. The event is only observed: the base class's answer lets it go on to the
// slot.
bool WelcomeHero::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fanSlot_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        fan_->setGeometry(0, fanSlot_->y(), width(), fanSlot_->height());
    return QWidget::eventFilter(watched, event);
}

// The gradient is made anew for the current height, so its end colours always sit at the top and
// bottom edges. It shows between and behind the rows because the plain container widgets fill no
// background of their own.
void WelcomeHero::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgbF(0.13f, 0.13f, 0.16f));
    gradient.setColorAt(1, QColor::fromRgbF(0.42f, 0.24f, 0.96f));
    painter.fillRect(rect(), gradient);
}

}  // namespace veltrix::ui
