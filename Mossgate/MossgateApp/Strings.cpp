/*
 * Turns English source texts into display texts in two steps. lookup() swaps the key for its
 * German wording when the locale's language is German, and localized() then walks that wording and
 * fills the placeholders from its arguments. The table is built on the first German lookup and
 * shared, read-only, by later ones. Since arguments are consumed in the order the placeholders
 * stand in the translated wording, a translation has to keep the order of the English key.
 */
#include "Mossgate/MossgateApp/Strings.h"

#include <map>

namespace mossgate {

namespace {

// One table per language; a small table of our own keeps the app free of a
// translation tool at build time.
const std::map<QString, QString>& german() {
    // Keys must match the text passed by the caller character for character, including
    // punctuation, the "…" and the placeholders; a key that differs in one character falls back to
    // English without any message. Long keys are split over several literals that the compiler
    // joins, so the space at the end of each piece counts. Entries that read the same in both
    // languages, such as "60 cm", give the same result as having no entry. Each placeholder in a
    // key needs its counterpart of the same kind in the translation.
    static const std::map<QString, QString> table = {
        {"Today", "Heute"},
        {"Garden", "Garten"},
        {"Schedule", "Plan"},
        {"Journal", "Tagebuch"},
        {"Shop", "Laden"},
        {"To do today", "Heute zu tun"},
        {"Coming up", "Demnächst"},
        {"%lld plants need you today", "%lld Pflanzen brauchen dich heute"},
        {"Good morning. Basil and Luna are thirsty.", "Guten Morgen. Basil und Luna haben Durst."},
        {"%lld/%lld", "%lld/%lld"},
        {"%lld ml · %@", "%lld ml · %@"},
        {"Water %@", "%@ gießen"},
        {"Mist %@", "%@ besprühen"},
        {"Turn %@", "%@ drehen"},
        {"Feed %@", "%@ düngen"},
        {"Living room", "Wohnzimmer"},
        {"Bedroom", "Schlafzimmer"},
        {"Kitchen", "Küche"},
        {"Office", "Arbeitszimmer"},
        {"Bright, indirect", "Hell, indirekt"},
        {"Shade", "Schatten"},
        {"Bright", "Hell"},
        {"Full sun", "Volle Sonne"},
        {"Any", "Beliebig"},
        {"Medium", "Halbschatten"},
        {"Unfurling a new leaf: the fourth since autumn. Keep it away from the radiator.",
         "Ein neues Blatt entrollt sich: das vierte seit dem Herbst. Nicht an die Heizung stellen."},
        {"Turn a quarter every week so it grows straight.", "Jede Woche eine Vierteldrehung, damit sie gerade wächst."},
        {"Likes rainwater and a daily mist.", "Mag Regenwasser und täglich etwas Sprühnebel."},
        {"Water only when the pearls start to wrinkle.", "Erst gießen, wenn die Perlen schrumpelig werden."},
        {"Pinch the tops to keep it bushy.", "Die Spitzen auszupfen, damit es buschig bleibt."},
        {"Three fruits ripening.", "Drei Früchte reifen."},
        {"Thrives on neglect.", "Gedeiht am besten, wenn man sie vergisst."},
        {"Trailing down the bookcase, nearly to the floor.", "Rankt am Bücherregal hinab, fast bis zum Boden."},
        {"Water", "Wasser"},
        {"Light", "Licht"},
        {"Humidity", "Luftfeuchte"},
        {"Next", "Nächstes"},
        {"Every %lld days", "Alle %lld Tage"},
        {"%lld %", "%lld %"},
        {"NaN %", "NaN %"},
        {"Tomorrow", "Morgen"},
        {"In %lld days", "In %lld Tagen"},
        {"Notes", "Notizen"},
        {"Loading your garden…", "Dein Garten wird geladen …"},
        {"Water today", "Heute gießen"},
        {"Water tomorrow", "Morgen gießen"},
        {"Water in %lld days", "In %lld Tagen gießen"},
        {"A new leaf on Monty", "Ein neues Blatt an Monty"},
        {"The fourth leaf since autumn finally opened this morning, with three splits already. Moved Monty back "
         "from the window: the light has got stronger and the older leaves were starting to bleach.",
         "Das vierte Blatt seit dem Herbst hat sich heute Morgen endlich geöffnet, schon mit drei Schlitzen. "
         "Monty vom Fenster weggerückt: Das Licht ist stärker geworden und die älteren Blätter begannen zu "
         "verblassen."},
        {"Clementine is fruiting", "Clementine trägt Früchte"},
        {"Three small fruits, still green. Fed with citrus feed and turned so they all get some sun.",
         "Drei kleine Früchte, noch grün. Mit Zitrusdünger gedüngt und gedreht, damit alle etwas Sonne "
         "bekommen."},
        {"Pearl cuttings took", "Pearls Stecklinge sind angewachsen"},
        {"Five of the six cuttings rooted in a fortnight. Potted them up together for a fuller pot.",
         "Fünf der sechs Stecklinge haben in zwei Wochen Wurzeln gebildet. Zusammen eingetopft, damit der Topf "
         "voller wirkt."},
        {"Repotted Fig", "Fig umgetopft"},
        {"Up one pot size, with fresh mix and extra bark for drainage.",
         "Eine Topfgröße größer, mit frischer Erde und zusätzlicher Rinde für die Drainage."},
        {"Spring repotting", "Umtopfen im Frühling"},
        {"Everything Monty and Fig need for the new season.", "Alles, was Monty und Fig für die neue Saison brauchen."},
        {"Supplies", "Zubehör"},
        {"Aroid potting mix", "Aronstab-Erde"},
        {"5 l bag", "5-l-Beutel"},
        {"Liquid plant feed", "Flüssigdünger"},
        {"500 ml, for leafy plants", "500 ml, für Blattpflanzen"},
        {"Glass mister", "Sprühflasche aus Glas"},
        {"Fine spray", "Feiner Sprühnebel"},
        {"Terracotta pot", "Terrakottatopf"},
        {"18 cm, with saucer", "18 cm, mit Untersetzer"},
        {"Moss pole", "Moosstab"},
        {"60 cm", "60 cm"},
    };
    return table;
}

}  // namespace

// Only the language is compared, so German for Austria or Switzerland uses the same table as
// German for Germany. The iterator may be checked against a second german() call because both
// calls return the same static map.
QString lookup(const QString& key, const QLocale& locale) {
    if (locale.language() == QLocale::German) {
        auto it = german().find(key);
        if (it != german().end()) return it->second;
    }
    return key;
}

// Works in a single pass over the pattern and copies what is not a placeholder. Inserted text is
// not scanned again, so an argument that itself contains "%@" appears as it is. Placeholders left
// when the arguments run out stay visible in the result, and surplus arguments are ignored.
QString localized(const QString& key, const QLocale& locale, std::initializer_list<QVariant> args) {
    const QString pattern = lookup(key, locale);
    QString out;
    auto next = args.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // Near the end of the pattern mid() returns fewer characters, so the comparison simply
        // fails there. A lone "%", as at the end of "%lld %", matches neither form and is copied.
        if (pattern.mid(i, 4) == QLatin1String("%lld") && next != args.end()) {
            out += locale.toString(next->toLongLong());
            ++next;
            // Skips the rest of the placeholder; the loop's own step adds the last one. In "Alle
            // %lld Tage" with 7, the match is at index 5, i becomes 8, and the loop goes on at 9
            // with the space, giving "Alle 7 Tage".
            i += 3;
        } else if (pattern.mid(i, 2) == QLatin1String("%@") && next != args.end()) {
            out += next->toString();
            ++next;
            // One extra step is enough here, as "%@" is two characters long.
            i += 1;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace mossgate
