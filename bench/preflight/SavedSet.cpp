/*
 * Builds a finished capture set on disk from made-up screens, as if a run had just captured it.
 * The constructor writes a project and loads it to learn the output folder, then lists a job and a
 * record for each combination of appearance, locale and frame. Threads write each cell's
 * accessibility tree and screenshot, and the run manifest follows once they have all finished.
 * Trees and pictures draw on the same text table, chosen by frame number, so the content is the
 * same for every build. The records stay in the object, and touchScreenshots uses them to find the
 * pictures again.
 */
#include "SavedSet.h"

#include "VeltrixKit/Records/RunManifest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace bench {

namespace {

using veltrix::Appearance;
using veltrix::CellRecord;

// Texts of the sample app, English beside German.
const std::vector<std::pair<const char*, const char*>> texts = {
    {"To do today", "Heute zu tun"},
    {"3 plants need you today", "3 Pflanzen brauchen dich heute"},
    {"Good morning. Basil and Luna are thirsty.", "Guten Morgen. Basil und Luna haben Durst."},
    {"Living room", "Wohnzimmer"},
    {"Bright, indirect", "Hell, indirekt"},
    {"Every 7 days", "Alle 7 Tage"},
    {"Unfurling a new leaf: the fourth since autumn. Keep it away from the radiator.",
     "Ein neues Blatt entrollt sich: das vierte seit dem Herbst. Nicht an die Heizung stellen."},
    {"Turn a quarter every week so it grows straight.", "Jede Woche eine Vierteldrehung, damit sie gerade wächst."},
    {"Likes rainwater and a daily mist.", "Mag Regenwasser und täglich etwas Sprühnebel."},
    {"Water only when the pearls start to wrinkle.", "Erst gießen, wenn die Perlen schrumpelig werden."},
    {"Pinch the tops to keep it bushy.", "Die Spitzen auszupfen, damit es buschig bleibt."},
    {"Three fruits ripening.", "Drei Früchte reifen."},
    {"Trailing down the bookcase, nearly to the floor.", "Rankt am Bücherregal hinab, fast bis zum Boden."},
    {"Water tomorrow", "Morgen gießen"},
    {"A new leaf on Monty", "Ein neues Blatt an Monty"},
    {"Liquid plant feed", "Flüssigdünger"},
};
// Tab titles follow the cell's locale even in an untranslated frame, so a German tree there mixes
// German tabs with English texts.
const std::vector<std::pair<const char*, const char*>> tabs = {
    {"Today", "Heute"}, {"Garden", "Garten"}, {"Schedule", "Plan"}, {"Journal", "Tagebuch"}, {"Shop", "Laden"}};

// The size drawn and also the size written into each record, so the two agree.
constexpr int screenWidth = 1320;
constexpr int screenHeight = 2868;

// Frames 3, 13, 23 and so on: their German trees carry the English texts.
bool untranslated(int frame) { return frame % 10 == 3; }
// Frames 5, 22, 39 and so on show 10:09 in the picture, while their records still say 9:41.
bool otherClock(int frame) { return frame % 17 == 5; }

std::string treeOf(int frame, bool german) {
    const bool english = !german || untranslated(frame);
    QJsonArray children;
    const auto add = [&](const std::pair<const char*, const char*>& text, bool inEnglish) {
        children.append(QJsonObject{{"type", "StaticText"},
                                    {"AXLabel", QString::fromUtf8(inEnglish ? text.first : text.second)},
                                    {"children", QJsonArray{}}});
    };
    // A step of 3 shares no factor with the 16 texts, so the eight picks are all different: frame
    // 0 takes 0, 3, 6, 9, 12, 15, 2 and 5. The table wraps round for higher frame numbers.
    for (std::size_t i = 0; i < 8; ++i) add(texts[(static_cast<std::size_t>(frame) + i * 3) % texts.size()], english);
    // The same in both languages, so equal text here does not mark a missing translation.
    children.append(QJsonObject{{"type", "StaticText"}, {"AXLabel", "60 %"}, {"children", QJsonArray{}}});
    for (const auto& tab : tabs) add(tab, !german);
    const QJsonArray window{QJsonObject{{"type", "Window"}, {"children", children}}};
    return QJsonDocument(window).toJson(QJsonDocument::Compact).toStdString();
}

// Works only on its own image and painter and reads the constant tables, which lets several
// threads draw at once.
QImage screenshotOf(int frame, bool german, Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    QImage image(screenWidth, screenHeight, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient background(0, 0, 0, screenHeight);
    background.setColorAt(0, dark ? QColor(20, 24, 22) : QColor(240, 244, 236));
    background.setColorAt(1, dark ? QColor(30, 44, 36) : QColor(200, 220, 205));
    p.fillRect(image.rect(), background);
    const QColor ink = dark ? Qt::white : Qt::black;
    p.setPen(ink);
    QFont font("Inter");
    font.setPixelSize(52);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(100, 40, 300, 90), Qt::AlignLeft | Qt::AlignVCenter, otherClock(frame) ? "10:09" : "9:41");
    p.drawRect(1110, 64, 110, 48);
    // The fill leaves 4 pixels on each side of the 110 by 48 outline, so the battery looks full,
    // as the record's level of 100 says.
    p.fillRect(1114, 68, 102, 40, ink);
    font.setPixelSize(40);
    font.setBold(false);
    p.setFont(font);
    for (int row = 0; row < 16; ++row) {
        // The sixteenth card starts at 320 + 15 * 150 = 2570 and is 130 high, so it ends at 2700,
        // inside the picture's 2868.
        const QRect card(60, 320 + row * 150, 1200, 130);
        p.fillRect(card, dark ? QColor(44, 52, 48) : QColor(255, 255, 255));
        const auto& text = texts[static_cast<std::size_t>(frame + row) % texts.size()];
        p.drawText(card.adjusted(30, 0, 0, 0), Qt::AlignVCenter, QString::fromUtf8(german ? text.second : text.first));
    }
    return image;
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    QFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly)) return;
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace

SavedSet::SavedSet(int frames) {
    std::string frameList;
    // The comma goes before every entry but the first, so the list has none at its end; JSON would
    // not allow it.
    for (int i = 0; i < frames; ++i)
        frameList += (i ? "," : "") + std::string(R"({"flow":"home","name":"f)") + std::to_string(i) + "\"}";
    const std::string project = R"({"schemaVersion":1,"app":{"bundleId":"com.veltrix.mossgate"},
        "devices":{"phone":{"simulator":"iPhone 16 Pro Max"}},"flows":{"home":[{"launch":{}}]},
        "sets":{"store":{"devices":["phone"],"appearances":["light","dark"],"locales":["en-US","de-DE"],"frames":[)" +
                                frameList + "]}}}";
    const std::filesystem::path root = dir.path().toStdString();
    // The project must be on disk before it is loaded, and the output folder is known only from
    // the loaded bundle.
    writeFile(root / "project.json", project);
    bundle = veltrix::ProjectBundle::load(root.string());
    const std::filesystem::path output = bundle.outputRoot();

    struct Job {
        int frame;
        bool german;
        Appearance appearance;
    };
    std::vector<Job> jobs;
    // jobs and records grow together, so one index means the same cell in both. With 10 frames,
    // dark German frame 3 is at 20 + 10 + 3 = 33.
    for (Appearance appearance : {Appearance::light, Appearance::dark})
        for (bool german : {false, true})
            for (int frame = 0; frame < frames; ++frame) {
                jobs.push_back({frame, german, appearance});
                const std::string locale = german ? "de-DE" : "en-US";
                const std::string name = "f" + std::to_string(frame);
                const std::string folder =
                    std::string(set) + "/" + locale + "/phone/" + std::string(veltrix::rawValue(appearance)) + "/";
                CellRecord r;
                r.id = folder + name;
                r.frame = name;
                // Positions count from 1 while the names count from 0: f0 is at position 1.
                r.position = frame + 1;
                r.locale = locale;
                r.device = "phone";
                r.appearance = appearance;
                r.status = CellRecord::Status::captured;
                r.outputs = {{.kind = "screenshot",
                              .path = folder + name + ".png",
                              .width = screenWidth,
                              .height = screenHeight}};
                // Derived from the screenshot's path by the kit's own rule; the threads write the
                // tree to this same path.
                r.accessibilityTree = CellRecord::treePath(r.outputs[0].path);
                r.statusBar = veltrix::StatusBar{.time = "9:41", .batteryLevel = 100};
                r.capturedAt = QDateTime(QDate(2026, 1, 13), QTime(9, 41), Qt::UTC);
                records.push_back(r);
            }

    // The screenshots take the time here: encode them on every core.
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            // Each worker takes every workers-th job from its own start: of 8 workers, number 2
            // takes 2, 10, 18 and so on. No cell is written twice, and the shared lists are only
            // read, so no lock is needed.
            for (std::size_t i = w; i < jobs.size(); i += workers) {
                const Job& job = jobs[i];
                writeFile(output / *records[i].accessibilityTree, treeOf(job.frame, job.german));
                const std::filesystem::path png = output / records[i].outputs[0].path;
                std::filesystem::create_directories(png.parent_path());
                screenshotOf(job.frame, job.german, job.appearance).save(QString::fromStdString(png.string()), "PNG");
            }
        });
    // The threads refer to local variables of this constructor, so they must end before it
    // returns. Joining here also means the manifest is written after the files it lists.
    for (std::thread& t : threads) t.join();

    veltrix::RunManifest::make(set, QDateTime(QDate(2026, 1, 13), QTime(10, 0), Qt::UTC), records)
        .write(veltrix::RunManifest::file(output, set));
}

void SavedSet::touchScreenshots(int round) const {
    const std::filesystem::path output = bundle.outputRoot();
    for (const CellRecord& r : records) {
        // Sets access and modification time but leaves the bytes alone. Round 1 is one second
        // later than round 0, so a new round number makes every picture look changed, while
        // repeating a number gives the same times again.
        const timespec times[2] = {{1800000000 + round, 0}, {1800000000 + round, 0}};
        ::utimensat(AT_FDCWD, (output / r.outputs[0].path).c_str(), times, 0);
    }
}

}  // namespace bench
