/*
 * Builds the detail page of one plant: a picture with species and room written over it, a two by
 * two grid of care facts, and a panel with notes. makePlantView prepares the wording of the facts
 * first and passes each one to factTile, which deals with layout alone. Switches in Planted can
 * replace the locale or some of the texts for this page. The plant's name is returned as the title
 * and is not passed through localized.
 */
#include "Mossgate/MossgateApp/Screens.h"
#include "Mossgate/MossgateApp/Strings.h"
#include "Mossgate/MossgateApp/Widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace mossgate {

namespace {

// The title and value are ready to show: translation and number formatting happen before a tile is
// made.
struct Fact {
    QString symbol;
    QString title;
    QString value;
};

QWidget* factTile(const Fact& fact, const Environment& env) {
    const Colors& c = colors(env.dark);
    auto* tile = new Surface(c.secondaryFill, 18);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    auto* label = new QHBoxLayout;
    label->setSpacing(6);
    // The symbol is scaled by the same factor as the user's text, so it grows with the label
    // beside it. A point size of 15 at a scale of 1.2 would give 18.
    label->addWidget(new Picture(fact.symbol, pointSize(TextStyle::subheadline) * env.textScale, c.accent));
    label->addWidget(makeText(fact.title, textFont(TextStyle::subheadline, env), c.accent), 1);
    column->addLayout(label);
    column->addWidget(makeText(fact.value, textFont(TextStyle::headline, env), c.label));
    return tile;
}

}  // namespace

Screen makePlantView(const Plant& plant, const Environment& deviceEnv, const Planted& planted) {
    // A copy, so that a changed locale stays within this page. The window's bar and back button go
    // on using the device's locale.
    Environment env = deviceEnv;
    if (planted.isOn("untranslated")) env.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    const Colors& c = colors(env.dark);
    const QColor white(255, 255, 255);

    auto* screen = new ScrollScreen("plant-" + plant.id, env, 20);
    QVBoxLayout* column = screen->column();

    auto* picture = new Surface(plant.colors[0], plant.colors[1], 28);
    picture->setFixedHeight(280);
    picture->setSymbol(plant.symbol, 120, QColor(255, 255, 255, 230));
    auto* caption = new QVBoxLayout(picture);
    caption->setContentsMargins(20, 20, 20, 20);
    caption->setSpacing(8);
    // The stretch takes up the free height above the labels and pushes them to the picture's lower
    // edge.
    caption->addStretch(1);
    caption->addWidget(makeText(plant.species, textFont(TextStyle::body, env, -1, true), white));
    QColor faded = white;
    faded.setAlphaF(0.85f);
    caption->addWidget(
        makeText(localized(roomName(plant.room), env.locale), textFont(TextStyle::subheadline, env), faded));
    column->addWidget(picture);

    // 0 and 1 have words of their own, and other values go into the counted form, so 3 reads "In 3
    // days" in English.
    const QString next = plant.nextWater == 0   ? localized("Today", env.locale)
                         : plant.nextWater == 1 ? localized("Tomorrow", env.locale)
                                                : localized("In %lld days", env.locale, {plant.nextWater});
    const QString humidity =
        planted.isOn("numbers") ? localized("NaN %", env.locale) : localized("%lld %", env.locale, {plant.humidity});
    const Fact facts[] = {
        {"drop.fill", localized("Water", env.locale), localized("Every %lld days", env.locale, {plant.waterEvery})},
        {"sun.max.fill", localized("Light", env.locale), localized(plant.light, env.locale)},
        {"humidity.fill", localized("Humidity", env.locale), humidity},
        {"calendar", localized("Next", env.locale), next},
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    // Fills the grid row by row: facts 0 and 1 land in row 0, facts 2 and 3 in row 1. The bound of
    // 4 has to match the length of facts.
    for (int i = 0; i < 4; ++i) grid->addWidget(factTile(facts[i], env), i / 2, i % 2);
    // Equal stretch lets both columns share the width evenly, whichever holds the longer text.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    auto* notes = new Surface(c.secondaryFill, 20);
    auto* lines = new QVBoxLayout(notes);
    lines->setContentsMargins(16, 16, 16, 16);
    lines->setSpacing(8);
    lines->addWidget(makeText(localized("Notes", env.locale), textFont(TextStyle::title3, env, QFont::Bold), c.label));
    lines->addWidget(makeText(localized(plant.note, env.locale), textFont(TextStyle::body, env), c.secondaryLabel));
    if (planted.isOn("numbers")) {
        // 0.1 + 0.2 in its shortest round-trip form, as an unformatted double shows.
        const QString sum = QString::number(0.1 + 0.2, 'g', QLocale::FloatingPointShortest);
        lines->addWidget(makeText("Drinks " + sum + " l a week.", textFont(TextStyle::body, env), c.secondaryLabel));
    }
    column->addWidget(notes);
    screen->finish();
    return {screen, plant.name};
}

}  // namespace mossgate
