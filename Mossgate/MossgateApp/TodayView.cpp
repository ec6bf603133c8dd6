/*
 * Builds the today screen from top to bottom: a progress card, the list of today's tasks and a
 * strip of plants that need water on a later day. Tasks for day 0 are collected once and feed both
 * the card and the list, so the two agree. The small builders return widgets without a parent, and
 * the layouts they are added to take them over. finish() comes after the last widget because it
 * closes the column and sizes the content.
 */
#include "Mossgate/MossgateApp/Formats.h"
#include "Mossgate/MossgateApp/Screens.h"
#include "Mossgate/MossgateApp/Strings.h"
#include "Mossgate/MossgateApp/Widgets.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

namespace mossgate {

namespace {

const QColor white(255, 255, 255);

// Takes the colour by value, so the shared white constant is not changed.
QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

// A ring that shows the share of finished tasks, with the count as a child label in the middle.
// The fraction is fixed at construction, and a total of 0 gives an empty share instead of a
// division by zero.
class ProgressRing : public QWidget {
public:
    ProgressRing(int done, int total, const Environment& env, QWidget* parent = nullptr)
        : QWidget(parent), fraction_(total > 0 ? double(done) / total : 0) {
        setFixedSize(76, 76);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        QLabel* text = makeText(localized("%lld/%lld", env.locale, {done, total}), textFont(TextStyle::headline, env),
                                white, false);
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is 10 wide and centred on its path, so an inset of 5 puts the outer edge of the
        // stroke exactly on the widget's edge.
        const QRectF ring = QRectF(rect()).adjusted(5, 5, -5, -5);
        p.setPen(QPen(withAlpha(white, 0.3), 10));
        p.drawEllipse(ring);
        p.setPen(QPen(white, 10, Qt::SolidLine, Qt::RoundCap));
        // From the top, clockwise.
        p.drawArc(ring, 90 * 16, -int(fraction_ * 360 * 16));
    }

private:
    double fraction_;
};

// With five tasks of which two are done, the ring reads "2/5" and the headline is given 3, the
// number of tasks still open. The "lorem" switch replaces only the greeting.
QWidget* progressCard(const std::vector<CareTask>& today, const Environment& env, const Planted& planted) {
    const int done = int(std::count_if(today.begin(), today.end(), [](const CareTask& t) { return t.done; }));
    const int total = int(today.size());
    auto* card = new Surface(QColor(47, 125, 79), QColor(111, 174, 108), 24);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(20);
    row->addWidget(new ProgressRing(done, total, env), 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    lines->addWidget(makeText(localized("%lld plants need you today", env.locale, {total - done}),
                              textFont(TextStyle::title3, env, QFont::Bold), white));
    const QString greeting = planted.isOn("lorem") ? QStringLiteral("Lorem ipsum dolor sit amet.")
                                                   : localized("Good morning. Basil and Luna are thirsty.", env.locale);
    lines->addWidget(makeText(greeting, textFont(TextStyle::body, env), withAlpha(white, 0.85)));
    row->addLayout(lines, 1);
    return card;
}

// The width is fixed so that chips in the strip line up whatever the length of the name. The
// weekday is worked out and formatted with the same time zone.
QWidget* plantChip(const Plant& plant, const Environment& env) {
    const Colors& c = colors(env.dark);
    auto* chip = new Surface(c.secondaryFill, 20);
    chip->setFixedWidth(140);
    auto* column = new QVBoxLayout(chip);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(new PlantBadge(plant, 44));
    column->addWidget(makeText(plant.name, textFont(TextStyle::headline, env), c.label));
    const QString weekday =
        formatDate(Garden::day(plant.nextWater, env.zone), Skeleton::weekday, icuLocale(env.locale), env.zone);
    column->addWidget(makeText(weekday, textFont(TextStyle::subheadline, env), c.secondaryLabel));
    return chip;
}

}  // namespace

// One row for a task: badge, title with room, and a state symbol. The task id becomes the object
// name, so the row can be found by it. A finished task shows in four ways: struck-through title,
// filled check mark, accent colour and a faded row.
QWidget* makeTaskRow(const CareTask& task, const Environment& env) {
    const Colors& c = colors(env.dark);
    const Plant& plant = Garden::plantOf(task.plant);
    auto* row = new QWidget;
    row->setObjectName(task.id());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(14);
    layout->addWidget(new PlantBadge(plant, 40), 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    QLabel* title = makeText(localized(task.titleKey(), env.locale, {plant.name}),
                             textFont(TextStyle::body, env, QFont::DemiBold), c.label);
    if (task.done) setStruckThrough(title);
    lines->addWidget(title);
    // The room is translated before it is passed on, because localized() translates its key but
    // inserts arguments as they are.
    const QString room = localized(roomName(plant.room), env.locale);
    const QString subtitle =
        task.kind == CareTask::Kind::water ? localized("%lld ml · %@", env.locale, {plant.waterAmount, room}) : room;
    lines->addWidget(makeText(subtitle, textFont(TextStyle::subheadline, env), c.secondaryLabel));
    layout->addLayout(lines, 1);
    const double symbolSize = pointSize(TextStyle::title2) * env.textScale;
    layout->addWidget(task.done ? new Picture("checkmark.circle.fill", symbolSize, c.accent)
                                : new Picture("circle", symbolSize, c.secondaryLabel),
                      0, Qt::AlignVCenter);
    if (task.done) {
        // The effect sits on the row widget, so badge, texts and symbol fade together. The row
        // takes ownership of it.
        auto* fade = new QGraphicsOpacityEffect(row);
        fade->setOpacity(0.6);
        row->setGraphicsEffect(fade);
    }
    return row;
}

Screen makeTodayView(const Environment& env, const Planted& planted) {
    const Colors& c = colors(env.dark);
    std::vector<CareTask> today;
    for (const CareTask& task : Garden::tasks())
        if (task.day == 0) today.push_back(task);

    auto* screen = new ScrollScreen("today", env, 20);
    QVBoxLayout* column = screen->column();
    column->addWidget(progressCard(today, env, planted));
    column->addWidget(
        makeText(localized("To do today", env.locale), textFont(TextStyle::title3, env, QFont::Bold), c.label));

    auto* list = new Surface(c.secondaryFill, 20);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const CareTask& task : today) {
        rows->addWidget(makeTaskRow(task, env));
        // Leaves out the divider after the last row. This relies on ids being different within the
        // day: an earlier task with the last one's id would lose its divider too. With no tasks
        // the loop body does not run, so back() is not called on an empty vector. The indent is 14
        // margin + 40 badge + 14 spacing = 68.
        if (task.id() != today.back().id()) rows->addWidget(makeDivider(68, c.separator));
    }
    column->addWidget(list);
    column->addWidget(
        makeText(localized("Coming up", env.locale), textFont(TextStyle::title3, env, QFont::Bold), c.label));

    std::vector<Plant> coming;
    for (const Plant& plant : Garden::plants())
        if (plant.nextWater >= 1) coming.push_back(plant);
    // The stable sort keeps plants due on the same day in the garden's own order.
    std::stable_sort(coming.begin(), coming.end(),
                     [](const Plant& a, const Plant& b) { return a.nextWater < b.nextWater; });
    auto* strip = new QScrollArea;
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(12);
    for (const Plant& plant : coming) chipRow->addWidget(plantChip(plant, env));
    // When the chips are narrower than the strip, this stretch takes the spare width and keeps
    // them at the left.
    chipRow->addStretch(1);
    strip->setWidget(chips);
    strip->setWidgetResizable(true);
    // Must follow the loop that adds the chips, as the height comes from their layout. Both scroll
    // bars are off, so no room is needed for them.
    strip->setFixedHeight(chips->sizeHint().height());
    // The viewport and the chip container both paint a background of their own, so each needs the
    // screen's colour or the strip would stand out.
    QPalette p = strip->viewport()->palette();
    p.setColor(QPalette::Window, c.background);
    strip->viewport()->setPalette(p);
    chips->setPalette(p);
    column->addWidget(strip);
    screen->finish();

    const QString title =
        formatDate(Garden::day(0, env.zone), Skeleton::weekdayDayMonth, icuLocale(env.locale), env.zone);
    return {screen, title};
}

}  // namespace mossgate
