/*
 * Builds the welcome window's introductory column and the heading and sample card it is made with.
 * Everything is laid out once in the constructors; the custom painting only adds a tinted circle
 * or a rounded card behind the content. The column holds no state but the pointer to its card,
 * which stays null when no opener is passed. The opener moves from the column into the card and
 * from there into the Explore button's click handler, which is the only place it is called.
 */
#include "VeltrixUI/Welcome/Views/HowItWorksColumn.h"
#include "VeltrixUI/Support/Views/ProminentButton.h"

#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Setup/Views/CaptureSetupButton.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/Welcome/Views/WelcomeFan.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrix::ui {

namespace {

QColor accent(const QWidget* widget) { return widget->palette().color(QPalette::Highlight); }

// The number in a 24-point circle of the accent at 0.14, in the accent.
class StepNumber : public QLabel {
public:
    explicit StepNumber(int number) : QLabel(QString::number(number)) {
        setFixedSize(24, 24);
        setAlignment(Qt::AlignCenter);
        QFont font = TextStyles::callout();
        font.setWeight(QFont::DemiBold);
        font.setStyleHint(QFont::Monospace);
        setFont(font);
        // QLabel draws its text in WindowText, so changing that role on a copy of the palette
        // colours the number and leaves the other roles alone.
        QPalette tinted = palette();
        tinted.setColor(QPalette::WindowText, accent(this));
        setPalette(tinted);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = accent(this);
        fill.setAlphaF(0.14f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        // QLabel::paintEvent() opens its own painter on this widget, and a widget takes one
        // painter at a time, so this one ends first. The circle is drawn before the number so that
        // it lies underneath.
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

WelcomeHeading::WelcomeHeading(const QString& title, OpenProjects& projects, QWidget* parent) : QWidget(parent) {
    setObjectName("welcomeHeading");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* label = TextStyles::label(title, TextStyles::sized(20, QFont::DemiBold), std::nullopt, false);
    label->setObjectName("welcomeHeadingTitle");
    row->addWidget(label);
    // The stretch takes the spare width and holds the button at the far edge.
    row->addStretch(1);
    auto* setUp = new CaptureSetupButton(projects);
    setUp->setFont(TextStyles::callout());
    row->addWidget(setUp);
}

SampleCard::SampleCard(std::function<void()> open, QWidget* parent) : QWidget(parent) {
    setObjectName("sampleCard");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(16);
    fan_ = new WelcomeFan(QSizeF(44, 96), 10, 24);
    // Room for the outer cards' corners and shadows.
    fan_->setFixedSize(fan_->sizeHint());
    fan_->setImages(SampleProject::fanImages());
    row->addWidget(fan_);
    auto* texts = new QWidget;
    auto* column = TextStyles::column(texts, 3);
    column->addWidget(TextStyles::label("Sample Project", TextStyles::body(true), std::nullopt, false));
    column->addWidget(TextStyles::label(detail, TextStyles::callout(), PaletteColor::secondary));
    row->addWidget(texts, 1, Qt::AlignVCenter);
    explore_ = new QPushButton("Explore");
    explore_->setObjectName("sampleExplore");
    ProminentButton::apply(*explore_);
    explore_->setMinimumHeight(30);
    // The function is moved into the handler, so it lives as long as the connection. An empty one
    // is tested for because calling it would throw std::bad_function_call.
    connect(explore_, &QPushButton::clicked, this, [open = std::move(open)] {
        if (open) open();
    });
    row->addWidget(explore_);
}

void SampleCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Inset by half the 0.5 pen, so the outline stays inside the widget: at a width of 200 the
    // path runs from 0.25 to 199.75 and the stroke from 0 to 200.
    card.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 14, 14);
    painter.fillPath(card, palette().color(QPalette::Window));
    painter.setPen(QPen(color(PaletteColor::separatorStrong), 0.5));
    painter.drawPath(card);
}

// The widget comes back without a parent and belongs to the caller until a layout adopts it.
QWidget* HowItWorksColumn::step(int number, const QString& title, const QString& symbol, const QString& text) {
    auto* step = new QWidget;
    step->setObjectName("welcomeStep");
    step->setAccessibleName(title + ". " + text);
    auto* row = new QHBoxLayout(step);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // Kept at the top, so the number stands beside the title however many lines the text wraps to.
    row->addWidget(new StepNumber(number), 0, Qt::AlignTop);
    auto* texts = new QWidget;
    auto* column = TextStyles::column(texts, 3);
    auto* heading = new QWidget;
    auto* label = new QHBoxLayout(heading);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(SymbolIcons::icon(symbol, accent(step), 14).pixmap(14, 14));
    label->addWidget(icon);
    label->addWidget(TextStyles::label(title, TextStyles::body(true), std::nullopt, false));
    label->addStretch(1);
    column->addWidget(heading);
    auto* detail = TextStyles::label(text, TextStyles::callout(), PaletteColor::secondary);
    detail->setMaximumWidth(420);
    column->addWidget(detail);
    row->addWidget(texts, 1);
    return step;
}

HowItWorksColumn::HowItWorksColumn(OpenProjects& projects, std::function<void()> openSample, QWidget* parent)
    : QWidget(parent) {
    setObjectName("howItWorksColumn");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 20, 40, 30);
    column->setSpacing(22);
    column->addWidget(new WelcomeHeading("How Veltrix works", projects));
    auto* steps = new QWidget;
    auto* list = TextStyles::column(steps, 18);
    list->addWidget(
        step(1, "Point it at your app", "point.topleft.down.to.point.bottomright.curvepath",
             "Pick the app and its simulators, then name each screen by its deep link. No UI tests to write."));
    list->addWidget(step(2, "Capture everything", "square.grid.3x3",
                         "Every screen on every device, language and appearance, with a clean 9:41 status bar. It runs "
                         "on its own."));
    list->addWidget(step(3, "Frame and export", "square.and.arrow.up",
                         "Put captures into device frames, then export for fastlane, Copperleaf or App Store Connect, "
                         "checked first."));
    column->addWidget(steps);
    // Tested before the move, since a moved-from function cannot be relied on afterwards. Without
    // an opener card_ stays null, so callers of sampleCard() must check it.
    if (openSample) {
        card_ = new SampleCard(std::move(openSample));
        column->addSpacing(6);
        column->addWidget(card_);
    }
    // The stretch pushes the hint to the bottom edge, with or without the card above it.
    column->addStretch(1);
    auto* drop = TextStyles::label(hint, TextStyles::callout(), PaletteColor::secondary, false);
    drop->setObjectName("welcomeDropHint");
    drop->setAlignment(Qt::AlignCenter);
    column->addWidget(drop);
}

}  // namespace veltrix::ui
