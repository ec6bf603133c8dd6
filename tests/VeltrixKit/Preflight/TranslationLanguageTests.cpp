// The two-language recognizer on the sample app's own texts: each English
// wording beside its German one, as the app shows them (numbers and plant
// names filled in).

#include "VeltrixKit/Preflight/LanguageGuess.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <thread>
#include <vector>

using namespace veltrix;

namespace {

struct Pair {
    const char* english;
    const char* german;
};

const std::vector<Pair>& mossgateTexts() {
    static const std::vector<Pair> pairs = {
        {"Today", "Heute"},
        {"Garden", "Garten"},
        {"Schedule", "Plan"},
        {"Journal", "Tagebuch"},
        {"Shop", "Laden"},
        {"To do today", "Heute zu tun"},
        {"Coming up", "Demnächst"},
        {"3 plants need you today", "3 Pflanzen brauchen dich heute"},
        {"Good morning. Basil and Luna are thirsty.", "Guten Morgen. Basil und Luna haben Durst."},
        {"Water Basil", "Basil gießen"},
        {"Mist Luna", "Luna besprühen"},
        {"Turn Fig", "Fig drehen"},
        {"Feed Clementine", "Clementine düngen"},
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
        {"Every 7 days", "Alle 7 Tage"},
        {"Tomorrow", "Morgen"},
        {"In 3 days", "In 3 Tagen"},
        {"Notes", "Notizen"},
        {"Loading your garden…", "Dein Garten wird geladen …"},
        {"Water today", "Heute gießen"},
        {"Water tomorrow", "Morgen gießen"},
        {"Water in 3 days", "In 3 Tagen gießen"},
        {"A new leaf on Monty", "Ein neues Blatt an Monty"},
        {"The fourth leaf since autumn finally opened this morning, with three splits already. Moved Monty back from "
         "the window: the light has got stronger and the older leaves were starting to bleach.",
         "Das vierte Blatt seit dem Herbst hat sich heute Morgen endlich geöffnet, schon mit drei Schlitzen. Monty vom "
         "Fenster weggerückt: Das Licht ist stärker geworden und die älteren Blätter begannen zu verblassen."},
        {"Clementine is fruiting", "Clementine trägt Früchte"},
        {"Three small fruits, still green. Fed with citrus feed and turned so they all get some sun.",
         "Drei kleine Früchte, noch grün. Mit Zitrusdünger gedüngt und gedreht, damit alle etwas Sonne bekommen."},
        {"Pearl cuttings took", "Pearls Stecklinge sind angewachsen"},
        {"Five of the six cuttings rooted in a fortnight. Potted them up together for a fuller pot.",
         "Fünf der sechs Stecklinge haben in zwei Wochen Wurzeln gebildet. Zusammen eingetopft, damit der Topf voller "
         "wirkt."},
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
    };
    return pairs;
}

struct Labelled {
    std::string text;
    std::string language;
};

std::vector<Labelled> labelled() {
    std::vector<Labelled> rows;
    for (const Pair& pair : mossgateTexts()) {
        rows.push_back({pair.english, "en"});
        rows.push_back({pair.german, "de"});
    }
    return rows;
}

bool isSentence(const std::string& text) { return !text.empty() && text.back() == '.'; }

double probability(const Labelled& row) {
    const auto p = LanguageGuess("en", "de").probabilities(row.text);
    return p.contains(row.language) ? p.at(row.language) : 0.0;
}

}  // namespace

TEST(LanguageGuess, EverySentenceOfTheAppComesOutAsItsLanguageAtThePhraseThreshold) {
    int sentences = 0;
    for (const Labelled& row : labelled()) {
        if (!isSentence(row.text)) continue;
        ++sentences;
        EXPECT_GE(probability(row), 0.6) << row.language << ": " << row.text;
    }
    EXPECT_GT(sentences, 20);
}

// Single words and two-word labels give n-gram statistics little to go on, so
// only most of them, not each, can come out right.
TEST(LanguageGuess, MostShortTextsOfTheAppComeOutAsTheirLanguage) {
    int right = 0;
    int total = 0;
    std::string misses;
    for (const Labelled& row : labelled()) {
        if (isSentence(row.text)) continue;
        ++total;
        if (probability(row) > 0.5)
            ++right;
        else
            misses += " [" + row.language + "] " + row.text;
    }
    EXPECT_GE(right * 4, total * 3) << right << " of " << total << "; missed:" << misses;
}

TEST(LanguageGuess, ProbabilitiesOfTheTwoLanguagesAddUpToOneInEitherOrder) {
    for (const Labelled& row : labelled()) {
        const auto forward = LanguageGuess("en", "de").probabilities(row.text);
        const auto backward = LanguageGuess("de", "en").probabilities(row.text);
        ASSERT_EQ(forward.size(), 2u) << row.text;
        EXPECT_NEAR(forward.at("en") + forward.at("de"), 1.0, 1e-12) << row.text;
        EXPECT_NEAR(forward.at("en"), backward.at("en"), 1e-12) << row.text;
    }
}

TEST(LanguageGuess, FollowsTheFormulaOnTheRawDistances) {
    const LanguageGuess guess("en", "de");
    const auto d = guess.distances("Water today");
    ASSERT_TRUE(d);
    EXPECT_GT(d->first, 0);
    EXPECT_LT(d->first, d->second);  // closer to English
    const double d1 = static_cast<double>(d->first);
    const double d2 = static_cast<double>(d->second);
    const double expected = 1 / (1 + std::exp(-LanguageGuess::steepness * (d2 - d1) / (d1 + d2)));
    EXPECT_DOUBLE_EQ(guess.probabilities("Water today").at("en"), expected);
    // Case does not change the guess.
    EXPECT_EQ(guess.distances("WATER TODAY"), d);
}

TEST(LanguageGuess, ALanguageWithoutFingerprintOrATextWithoutNgramsGivesNoEntries) {
    const struct {
        const char* first;
        const char* second;
        const char* text;
    } cases[] = {
        {"en", "xx", "Water today"},     // no fingerprint for the code
        {"en", "../en", "Water today"},  // not a language code, never a file name
        {"EN", "de", "Water today"},     // codes are lower case
        {"en", "de", ""},                // nothing to fingerprint
    };
    for (const auto& c : cases) {
        const LanguageGuess guess(c.first, c.second);
        EXPECT_TRUE(guess.probabilities(c.text).empty()) << c.first << "/" << c.second << " " << c.text;
        EXPECT_FALSE(guess.passes(c.text, c.first, 0.0)) << c.first << "/" << c.second << " " << c.text;
    }
}

TEST(LanguageGuess, PassesOnlyAtOrAboveTheThreshold) {
    const LanguageGuess guess("en", "de");
    const double p = guess.probabilities("Pinch the tops to keep it bushy.").at("en");
    EXPECT_TRUE(guess.passes("Pinch the tops to keep it bushy.", "en", p));
    EXPECT_FALSE(guess.passes("Pinch the tops to keep it bushy.", "en", std::nextafter(p, 2.0)));
    EXPECT_FALSE(guess.passes("Pinch the tops to keep it bushy.", "fr", 0.0));  // not one of the two
}

// Guesses share the languages' fingerprints, read once per process; each makes
// its own fingerprint of the text, so guesses on several threads agree with
// guesses made one after the other.
TEST(LanguageGuess, GuessesOnSeveralThreadsAgreeWithSequentialOnes) {
    const std::vector<Labelled> rows = labelled();
    std::vector<double> sequential;
    for (const Labelled& row : rows) sequential.push_back(probability(row));
    std::vector<std::vector<double>> parallel(8, std::vector<double>(rows.size()));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < parallel.size(); ++t)
        threads.emplace_back([&, t] {
            // Each thread starts at another row, so different texts meet.
            for (std::size_t n = 0; n < rows.size(); ++n) {
                const std::size_t i = (n + t * 7) % rows.size();
                parallel[t][i] = probability(rows[i]);
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (const auto& results : parallel) EXPECT_EQ(results, sequential);
}
