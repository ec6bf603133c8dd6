#pragma once
// The household's constant data: plants, rooms, care tasks, journal entries
// and supplies, and the fixed present day every shown date counts from. The
// app never reads the device clock, so every launch shows the same day.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mossgate {

enum class Room { living, bedroom, kitchen, office };
inline constexpr Room allRooms[] = {Room::living, Room::bedroom, Room::kitchen, Room::office};
// English wording; a localizable text.
QString roomName(Room room);

struct Plant {
    QString id;
    QString name;     // verbatim
    QString species;  // verbatim
    Room room = Room::living;
    QString symbol;
    QColor colors[2];
    int waterEvery = 0;
    int waterAmount = 0;
    QString light;  // localizable
    int humidity = 0;
    int nextWater = 0;
    QString note;  // localizable

    // A plant is a navigation value: it is the same plant whatever its care data.
    bool operator==(const Plant& other) const { return id == other.id; }
};

struct CareTask {
    enum class Kind { water, mist, turn, feed };
    QString plant;
    Kind kind = Kind::water;
    int day = 0;
    bool done = false;

    QString id() const;
    // Localizable key and the name to fill into it ("Water %@").
    QString titleKey() const;
};
QString kindName(CareTask::Kind kind);

struct JournalEntry {
    QString id;
    QString plant;
    int day = 0;
    QString title;  // localizable
    QString text;   // localizable

    bool operator==(const JournalEntry& other) const { return id == other.id; }
};

struct Supply {
    QString id;
    QString name;    // localizable
    QString detail;  // localizable
    QString symbol;
    double price = 0;
};

namespace Garden {
const std::vector<Plant>& plants();
const std::vector<CareTask>& tasks();
const std::vector<JournalEntry>& journal();
const std::vector<Supply>& supplies();
std::optional<Plant> plant(const QString& id);
// The plant a built-in task or entry names; the data has no dangling names,
// so a miss is a programming error and stops the app.
const Plant& plantOf(const QString& id);

// 13 January 2026, 09:41 in the given zone.
QDateTime todayIn(const QTimeZone& zone);
// The same moment in the device's time zone, computed once.
QDateTime today();
// Whole calendar days from today, keeping the time of day.
QDateTime day(int offset, const QTimeZone& zone);
}  // namespace Garden

// The planted defects of a build. The set is fixed when the app is built; the
// screens only ask whether a switch is on.
struct Planted {
    std::set<std::string> defects;

    static Planted parse(const std::string& commaSeparated);
    bool isOn(const std::string& name) const { return defects.count(name) || defects.count("all"); }
    // The name the Garden card shows.
    QString nameOf(const Plant& plant) const;
};

}  // namespace mossgate
