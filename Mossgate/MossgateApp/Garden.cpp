#include "Mossgate/MossgateApp/Garden.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace mossgate {

namespace {

QColor rgb(int r, int g, int b) { return QColor(r, g, b); }

[[noreturn]] void impossible(const char* what) {
    std::fprintf(stderr, "Mossgate: %s\n", what);
    std::abort();
}

}  // namespace

QString roomName(Room room) {
    switch (room) {
    case Room::living: return QStringLiteral("Living room");
    case Room::bedroom: return QStringLiteral("Bedroom");
    case Room::kitchen: return QStringLiteral("Kitchen");
    case Room::office: return QStringLiteral("Office");
    }
    return {};
}

QString kindName(CareTask::Kind kind) {
    switch (kind) {
    case CareTask::Kind::water: return QStringLiteral("water");
    case CareTask::Kind::mist: return QStringLiteral("mist");
    case CareTask::Kind::turn: return QStringLiteral("turn");
    case CareTask::Kind::feed: return QStringLiteral("feed");
    }
    return {};
}

QString CareTask::id() const { return plant + '-' + kindName(kind) + '-' + QString::number(day); }

QString CareTask::titleKey() const {
    switch (kind) {
    case Kind::water: return QStringLiteral("Water %@");
    case Kind::mist: return QStringLiteral("Mist %@");
    case Kind::turn: return QStringLiteral("Turn %@");
    case Kind::feed: return QStringLiteral("Feed %@");
    }
    return {};
}

namespace Garden {

const std::vector<Plant>& plants() {
    static const std::vector<Plant> all = {
        {"monty",
         "Monty",
         "Monstera deliciosa",
         Room::living,
         "leaf.fill",
         {rgb(47, 125, 79), rgb(139, 196, 138)},
         7,
         400,
         "Bright, indirect",
         60,
         0,
         "Unfurling a new leaf: the fourth since autumn. Keep it away from the radiator."},
        {"fig",
         "Fig",
         "Ficus lyrata",
         Room::living,
         "tree.fill",
         {rgb(62, 107, 72), rgb(168, 198, 134)},
         10,
         500,
         "Bright, indirect",
         50,
         3,
         "Turn a quarter every week so it grows straight."},
        {"luna",
         "Luna",
         "Calathea orbifolia",
         Room::bedroom,
         "leaf.circle.fill",
         {rgb(91, 127, 110), rgb(201, 223, 197)},
         5,
         200,
         "Shade",
         70,
         0,
         "Likes rainwater and a daily mist."},
        {"pearl",
         "Pearl",
         "Senecio rowleyanus",
         Room::bedroom,
         "circle.grid.3x3.fill",
         {rgb(110, 139, 61), rgb(213, 227, 160)},
         14,
         100,
         "Bright",
         40,
         6,
         "Water only when the pearls start to wrinkle."},
        {"basil",
         "Basil",
         "Ocimum basilicum",
         Room::kitchen,
         "leaf.arrow.triangle.circlepath",
         {rgb(79, 138, 59), rgb(184, 219, 142)},
         2,
         150,
         "Full sun",
         50,
         0,
         "Pinch the tops to keep it bushy."},
        {"clementine",
         "Clementine",
         QString::fromUtf8("Citrus \u00d7 microcarpa"),
         Room::kitchen,
         "sun.max.fill",
         {rgb(217, 138, 43), rgb(246, 213, 142)},
         6,
         300,
         "Full sun",
         50,
         1,
         "Three fruits ripening."},
        {"sage",
         "Sage",
         "Dracaena trifasciata",
         Room::office,
         "chart.bar.fill",
         {rgb(64, 98, 79), rgb(159, 191, 164)},
         21,
         250,
         "Any",
         30,
         9,
         "Thrives on neglect."},
        {"willow",
         "Willow",
         "Epipremnum aureum",
         Room::office,
         "leaf",
         {rgb(94, 140, 49), rgb(207, 229, 154)},
         7,
         250,
         "Medium",
         50,
         2,
         "Trailing down the bookcase, nearly to the floor."},
    };
    return all;
}

const std::vector<CareTask>& tasks() {
    using K = CareTask::Kind;
    static const std::vector<CareTask> all = {
        {"monty", K::water, 0, true},       {"luna", K::mist, 0, true},    {"basil", K::water, 0, false},
        {"luna", K::water, 0, false},       {"fig", K::turn, 0, false},    {"clementine", K::feed, 0, false},
        {"clementine", K::water, 1, false}, {"basil", K::water, 2, false}, {"willow", K::water, 2, false},
        {"fig", K::water, 3, false},        {"monty", K::feed, 4, false},  {"pearl", K::water, 6, false},
    };
    return all;
}

const std::vector<JournalEntry>& journal() {
    static const std::vector<JournalEntry> all = {
        {"monty-leaf", "monty", -1, "A new leaf on Monty",
         "The fourth leaf since autumn finally opened this morning, with three splits already. Moved Monty back "
         "from the window: the light has got stronger and the older leaves were starting to bleach."},
        {"clementine-fruit", "clementine", -4, "Clementine is fruiting",
         "Three small fruits, still green. Fed with citrus feed and turned so they all get some sun."},
        {"pearl-cuttings", "pearl", -9, "Pearl cuttings took",
         "Five of the six cuttings rooted in a fortnight. Potted them up together for a fuller pot."},
        {"fig-repot", "fig", -16, "Repotted Fig", "Up one pot size, with fresh mix and extra bark for drainage."},
    };
    return all;
}

const std::vector<Supply>& supplies() {
    static const std::vector<Supply> all = {
        {"mix", "Aroid potting mix", "5 l bag", "shippingbox.fill", 12.5},
        {"feed", "Liquid plant feed", "500 ml, for leafy plants", "drop.fill", 8.9},
        {"mister", "Glass mister", "Fine spray", "humidity.fill", 16.0},
        {"pot", "Terracotta pot", "18 cm, with saucer", "cylinder.fill", 14.5},
        {"moss", "Moss pole", "60 cm", "line.3.horizontal", 11.0},
    };
    return all;
}

std::optional<Plant> plant(const QString& id) {
    for (const Plant& p : plants())
        if (p.id == id) return p;
    return std::nullopt;
}

const Plant& plantOf(const QString& id) {
    for (const Plant& p : plants())
        if (p.id == id) return p;
    impossible("the built-in data names a plant it does not have");
}

QDateTime todayIn(const QTimeZone& zone) {
    QDateTime moment(QDate(2026, 1, 13), QTime(9, 41), zone);
    if (!moment.isValid()) impossible("the fixed day has no date in this time zone");
    return moment;
}

QDateTime today() {
    static const QDateTime moment = todayIn(QTimeZone::systemTimeZone());
    return moment;
}

QDateTime day(int offset, const QTimeZone& zone) {
    // Calendar days, not multiples of 24 hours, so 09:41 stays 09:41 across
    // a change of daylight saving time.
    QDateTime moment = todayIn(zone).addDays(offset);
    if (!moment.isValid()) impossible("a day from the fixed day has no date");
    return moment;
}

}  // namespace Garden

Planted Planted::parse(const std::string& commaSeparated) {
    Planted planted;
    for (const QString& name : QString::fromStdString(commaSeparated).split(',', Qt::SkipEmptyParts)) {
        QString trimmed = name.trimmed();
        if (!trimmed.isEmpty()) planted.defects.insert(trimmed.toStdString());
    }
    return planted;
}

QString Planted::nameOf(const Plant& plant) const {
    if (isOn("testdata")) {
        if (plant.id == "fig") return QStringLiteral("Test Plant 2");
        if (plant.id == "luna") return QStringLiteral("John Doe");
    }
    return plant.name;
}

}  // namespace mossgate
