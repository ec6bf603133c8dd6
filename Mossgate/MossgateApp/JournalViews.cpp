/*
 * Builds the two journal screens: the list, with a clickable row for each entry, and the page of a
 * single entry. Both are assembled in one pass from the garden data and the given environment, and
 * come back as a Screen that pairs the widget with its navigation title. The list does not
 * navigate by itself: a click hands the entry to the callback, and the caller decides what to
 * open. An entry stores its day as a number, which becomes a readable date through Garden::day and
 * formatDate.
 */
#include "Mossgate/MossgateApp/Formats.h"
#include "Mossgate/MossgateApp/Screens.h"
#include "Mossgate/MossgateApp/Strings.h"
#include "Mossgate/MossgateApp/Widgets.h"

#include <QHBoxLayout>

namespace mossgate {

Screen makeJournalView(const Environment& env, std::function<void(const JournalEntry&)> open) {
    const Colors& c = colors(env.dark);
    // The list itself carries no identifier; its rows do.
    auto* screen = new ListScreen(QString(), env);
    QVBoxLayout* rows = screen->addSection(nullptr);
    bool first = true;
    for (const JournalEntry& entry : Garden::journal()) {
        // The divider goes in ahead of each row except the first, so three entries get two
        // dividers and none trails at the end. Its 82 is the row's left margin of 16, the badge's
        // 52 and the spacing of 14, which is where the texts begin. Change those together.
        if (!first) screen->addDivider(rows, 82);
        first = false;
        auto* row = new CardButton;
        row->setObjectName("journal-" + entry.id);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(16, 11 + 4, 16, 11 + 4);
        line->setSpacing(14);
        line->addWidget(new PlantBadge(Garden::plantOf(entry.plant), 52), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(makeText(localized(entry.title, env.locale), textFont(TextStyle::headline, env), c.label));
        texts->addWidget(
            makeText(formatDate(Garden::day(entry.day, env.zone), Skeleton::dayMonth, icuLocale(env.locale), env.zone),
                     textFont(TextStyle::subheadline, env), c.secondaryLabel));
        line->addLayout(texts, 1);
        line->addWidget(new Picture("chevron.right", 14, c.secondaryLabel), 0, Qt::AlignVCenter);
        row->body()->addLayout(line);
        row->setLabelFromTexts();
        // Both captures are copies. The loop's reference and the parameter are gone by the time of
        // a click, so capturing by reference would dangle.
        QObject::connect(row, &QAbstractButton::clicked, row, [open, entry] { open(entry); });
        rows->addWidget(row);
    }
    screen->finish();
    return {screen, localized("Journal", env.locale)};
}

Screen makeJournalEntryView(const JournalEntry& entry, const Environment& env, const Planted& planted) {
    const Colors& c = colors(env.dark);
    const Plant& plant = Garden::plantOf(entry.plant);
    auto* screen = new ScrollScreen("journal-entry", env, 16);
    QVBoxLayout* column = screen->column();

    auto* picture = new Surface(plant.colors[0], plant.colors[1], 28, Surface::Direction::vertical);
    picture->setFixedHeight(340);
    picture->setSymbol(plant.symbol, 140, QColor(255, 255, 255, 230));
    column->addWidget(picture);

    column->addWidget(makeText(
        formatDate(Garden::day(entry.day, env.zone), Skeleton::weekdayDayMonth, icuLocale(env.locale), env.zone),
        textFont(TextStyle::subheadline, env), c.secondaryLabel));
    // This switch replaces both the title and the body with fixed literals that bypass localized,
    // so they read the same in any locale.
    const bool unformatted = planted.isOn("format");
    QLabel* title = makeText(unformatted ? QStringLiteral("{{entry.title}}") : localized(entry.title, env.locale),
                             textFont(TextStyle::title, env, QFont::Bold), c.label);
    title->setObjectName("journal-entry-title");
    column->addWidget(title);
    column->addWidget(makeText(unformatted ? QStringLiteral("The %@ leaf since autumn finally opened this morning.")
                                           : localized(entry.text, env.locale),
                               textFont(TextStyle::body, env), c.label));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 8, 0, 0);
    footer->setSpacing(10);
    footer->addWidget(new PlantBadge(plant, 32));
    footer->addWidget(makeText(plant.name, textFont(TextStyle::headline, env), c.label, false));
    footer->addWidget(makeText(plant.species, textFont(TextStyle::body, env, -1, true), c.secondaryLabel), 1);
    column->addLayout(footer);
    screen->finish();
    // The empty title makes the window leave out the heading in its bar, since the page already
    // carries the entry's title as a label.
    return {screen, QString()};
}

}  // namespace mossgate
