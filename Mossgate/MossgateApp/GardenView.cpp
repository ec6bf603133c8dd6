#include "Mossgate/MossgateApp/Screens.h"
#include "Mossgate/MossgateApp/Strings.h"
#include "Mossgate/MossgateApp/Widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace mossgate {

namespace {

// The platform's spinner, drawn still: renders stay identical from one
// screenshot to the next.
class Spinner : public QWidget {
public:
    Spinner(const QString& label, const Environment& env, QWidget* parent = nullptr) : QWidget(parent), env_(env) {
        setAccessibleName(label);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 40, 0, 0);
        layout->setSpacing(8);
        layout->addStretch(1);
        QLabel* text = makeText(label, textFont(TextStyle::subheadline, env), colors(env.dark).secondaryLabel);
        text->setAlignment(Qt::AlignHCenter);
        layout->addWidget(text);
        layout->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(width() / 2.0, height() / 2.0);
        QColor spoke = colors(env_.dark).secondaryLabel;
        for (int i = 0; i < 8; ++i) {
            const double angle = i * M_PI / 4;
            spoke.setAlphaF(float(0.25 + 0.09 * i));
            p.setPen(QPen(spoke, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(centre + QPointF(std::cos(angle) * 6, std::sin(angle) * 6),
                       centre + QPointF(std::cos(angle) * 11, std::sin(angle) * 11));
        }
    }

private:
    Environment env_;
};

}  // namespace

QWidget* makePlantCard(const Plant& plant, const Environment& env, const Planted& planted,
                       std::function<void(const Plant&)> open) {
    const Colors& c = colors(env.dark);
    auto* card = new CardButton;
    card->setObjectName("plant-card-" + plant.id);
    card->setFill(c.secondaryFill, 20);
    auto* band = new Surface(plant.colors[0], plant.colors[1], 20);
    band->setTopCornersOnly(true);
    band->setFixedHeight(120);
    band->setSymbol(plant.symbol, 54, QColor(255, 255, 255, 242));
    card->body()->addWidget(band);

    auto* details = new QVBoxLayout;
    details->setContentsMargins(12, 12, 12, 12);
    details->setSpacing(2);
    details->addWidget(makeText(planted.nameOf(plant), textFont(TextStyle::headline, env), c.label));
    QLabel* species =
        makeText(plant.species, textFont(TextStyle::caption, env, -1, true), c.secondaryLabel, env.accessibilitySize());
    if (!env.accessibilitySize()) species->setMinimumWidth(1);
    details->addWidget(species);
    details->addSpacing(6);

    const QString water = plant.nextWater == 0   ? localized("Water today", env.locale)
                          : plant.nextWater == 1 ? localized("Water tomorrow", env.locale)
                                                 : localized("Water in %lld days", env.locale, {plant.nextWater});
    const QColor tint = plant.nextWater == 0 ? c.accent : c.secondaryLabel;
    auto* waterRow = new QHBoxLayout;
    waterRow->setSpacing(4);
    waterRow->addWidget(new Picture("drop.fill", pointSize(TextStyle::caption) * env.textScale, tint));
    waterRow->addWidget(makeText(water, textFont(TextStyle::caption, env, QFont::Medium), tint), 1);
    details->addLayout(waterRow);
    card->body()->addLayout(details);
    card->setLabelFromTexts();
    QObject::connect(card, &QAbstractButton::clicked, card, [open, plant] { open(plant); });
    return card;
}

GardenView::GardenView(const Environment& env, const Planted& planted, bool* loaded,
                       std::function<void(const Plant&)> open, QWidget* parent)
    : QWidget(parent), env_(env), planted_(planted), loaded_(loaded), open_(std::move(open)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    timer_.setSingleShot(true);
    timer_.setInterval(loadMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &GardenView::finishLoading);
    if (*loaded_) {
        showGrid();
    } else {
        content_ = new Spinner(localized("Loading your garden…", env.locale), env);
        layout->addWidget(content_);
    }
}

void GardenView::showEvent(QShowEvent*) {
    if (!*loaded_ && !timer_.isActive()) timer_.start();
}

void GardenView::hideEvent(QHideEvent*) {
    // Leaving the screen ends the wait at once; the grid is there on return.
    if (timer_.isActive()) finishLoading();
}

void GardenView::finishLoading() {
    timer_.stop();
    if (*loaded_ && content_ && content_->objectName() == QLatin1String("garden-grid")) return;
    *loaded_ = true;
    showGrid();
}

void GardenView::showGrid() {
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    const Colors& c = colors(env_.dark);
    // The grid takes the whole width; only reading columns stop at 720 points.
    auto* screen = new ScrollScreen("garden-grid", env_, 24, QWIDGETSIZE_MAX);
    const bool accessible = env_.accessibilitySize();
    const int roomColumns = env_.regularWidth() && !accessible ? 2 : 1;
    const int cardColumns = accessible ? 1 : 2;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(24);
    int index = 0;
    for (Room room : allRooms) {
        auto* section = new QVBoxLayout;
        section->setSpacing(12);
        section->addWidget(
            makeText(localized(roomName(room), env_.locale), textFont(TextStyle::title3, env_, QFont::Bold), c.label));
        auto* cards = new QGridLayout;
        cards->setHorizontalSpacing(12);
        cards->setVerticalSpacing(12);
        int cell = 0;
        for (const Plant& plant : Garden::plants()) {
            if (plant.room != room) continue;
            cards->addWidget(makePlantCard(plant, env_, planted_, open_), cell / cardColumns, cell % cardColumns,
                             Qt::AlignTop);
            ++cell;
        }
        for (int col = 0; col < cardColumns; ++col) cards->setColumnStretch(col, 1);
        section->addLayout(cards);
        section->addStretch(1);
        grid->addLayout(section, index / roomColumns, index % roomColumns, Qt::AlignTop);
        ++index;
    }
    for (int col = 0; col < roomColumns; ++col) grid->setColumnStretch(col, 1);
    screen->column()->addLayout(grid);
    screen->finish();
    content_ = screen;
    layout()->addWidget(screen);
    screen->show();
}

}  // namespace mossgate
