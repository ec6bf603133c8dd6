// Generates a framed set of 500 App Store-size pictures (10 frames, 25
// locales, 2 devices) with its run and render manifests, then times the
// export as the command runs it under --ignore-preflight (listing, the
// render's freshness, the writer with its two re-listings) into a new folder
// and again into the same folder, each beside `cp -r` of the same files into
// the same file system. Nothing is rendered.

#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Export/ExportJob.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace veltrix;
namespace fs = std::filesystem;

namespace {

// With the two devices and the single appearance this makes 10 * 25 * 2 = 500 pictures. The
// project text below repeats the frames and locales from these counts and the list.
constexpr int frameCount = 10;
constexpr int localeCount = 25;

// A picture with flat panels and some detail, so it compresses like a real screenshot.
QByteArray picture(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    // The remainder keeps the hue within 0 to 359. Seeds 1 to 10 give ten different hues, for
    // example 47 for seed 1 and 16 for seed 8 (376 - 360).
    image.fill(QColor::fromHsv(seed * 47 % 360, 40, 240));
    QPainter painter(&image);
    // A fixed seed makes the drawing repeatable from one run of the benchmark to the next, so its
    // figures stay comparable.
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int i = 0; i < 60; ++i) {
        painter.fillRect(
            QRect(random.bounded(width), random.bounded(height), random.bounded(width / 2), random.bounded(height / 8)),
            QColor::fromHsv(random.bounded(360), 120, 200));
    }
    // A band of noise a sixth of the height, rows 956 to 1433 of a 2868-row picture. Noise hardly
    // compresses, which keeps the file from shrinking to almost nothing. The mask sets the unused
    // top byte to opaque.
    for (int y = height / 3; y < height / 3 + height / 6; ++y) {
        for (int x = 0; x < width; ++x) image.setPixel(x, y, random.generate() | 0xFF000000u);
    }
    // Painting has to be finished before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

double seconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e9; }

// Kilobytes of a /proc/meminfo line.
long long meminfo(const char* key) {
    // An unreadable file gives 0, as does a key that isn't found. settle() then sees nothing
    // pending and stops waiting at once.
    QFile file("/proc/meminfo");
    if (!file.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The colon belongs to the key, so "Writeback:" doesn't match a "WritebackTmp:" line. From
        // "Dirty:     1234 kB" the key is cut off, the blanks trimmed and the 1234 before the unit
        // taken.
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').front().toLongLong();
    }
    return 0;
}

// Each timed step starts once the write-back of the one before has ended,
// so neither pays for the other's.
void settle() {
    ::sync();
    QElapsedTimer waited;
    waited.start();
    // The figures are kilobytes, so up to 64 MB of dirty pages is accepted, since other processes
    // may keep writing. Nothing may still be under write-back, but after 60 seconds the timing
    // goes ahead regardless.
    while ((meminfo("Dirty:") > 64 * 1024 || meminfo("Writeback:") > 0) && waited.elapsed() < 60000) {
        QThread::msleep(50);
    }
}

// The waiting in settle() is left out of the time, while starting the cp process is part of it.
// The "/." copies the folder's contents into `to` rather than the folder itself, so a second call
// overwrites the same files.
double cpSeconds(const fs::path& from, const fs::path& to) {
    settle();
    QElapsedTimer timer;
    timer.start();
    QProcess cp;
    cp.start("cp", {"-r", QString::fromStdString(from.string()) + "/.", QString::fromStdString(to.string())});
    cp.waitForFinished(-1);
    // A failure is printed but the time is still returned, so a message on stderr means the cp
    // figures can't be used.
    if (cp.exitCode() != 0) std::fprintf(stderr, "cp failed: %s\n", cp.readAllStandardError().constData());
    return seconds(timer);
}

// The parts are shares to read beside `total`, not a breakdown that adds up to it: `checks` and
// part of `listing` are measured after `total` has been taken.
struct Timing {
    double total = 0;
    double listing = 0;  // the first listing, the freshness check and both re-listings
    double checks = 0;   // the App Store checks, timed on their own
    double copying = 0;
    std::size_t written = 0;
};

// The job is taken by value, so the timing hook set below goes into this copy and the caller's job
// keeps its own. The hook refers to the local `t`, which outlives the writing.
Timing exportOnce(ExportJob job, const fs::path& destination) {
    Timing t;
    job.writer.copy = [&t](const fs::path& a, const fs::path& b) {
        QElapsedTimer c;
        c.start();
        ExportWriter::copyFile(a, b);
        t.copying += seconds(c);
    };
    settle();
    QElapsedTimer total;
    total.start();
    QElapsedTimer part;
    part.start();
    // The result is handed on to write() and used again for the App Store checks, so all three
    // steps see the same list of pictures.
    const ExportJob::Check check = job.check({}, ExportJob::Pictures::leftToWriting);
    if (check.rendersAreOld) std::fprintf(stderr, "stale render\n");
    t.listing += seconds(part);
    const auto summary = job.write(check, destination);
    t.total = seconds(total);
    t.written = summary.written.size();
    // The writing's two checks again are each this same check.
    part.restart();
    (void)job.check({}, ExportJob::Pictures::leftToWriting);
    // One repeated check is timed and counted twice: 0.05 s for the first listing and 0.04 s here
    // make 0.05 + 2 * 0.04 = 0.13 s. `total` was taken before, so it doesn't include this extra
    // run.
    t.listing += 2 * seconds(part);
    part.restart();
    // Just the time is wanted here; the problems found are dropped.
    ExportListing::problems(check.items);
    t.checks = seconds(part);
    return t;
}

// Needs at least one value. For the three rounds it takes index 3 / 2 = 1, the middle one; an even
// count would give the upper of the middle two.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The run with the median total time.
Timing median(std::vector<Timing> runs) {
    // One whole run is picked instead of a median per field, so the shares printed for it belong
    // to the same total.
    std::sort(runs.begin(), runs.end(), [](const Timing& a, const Timing& b) { return a.total < b.total; });
    return runs[runs.size() / 2];
}

// The ratio is cp's time over the export's, so above 1 the export is the faster. For 500 MB, an
// export of 2.5 s and a cp of 2.0 s print 200 and 250 MB/s and a ratio of 0.80.
void report(const char* what, const Timing& t, double cp, double megabytes) {
    std::printf(
        "%-28s %7.1f MB/s (%.2f s)   cp -r %7.1f MB/s (%.2f s)   ratio to cp %.2f   checks %4.1f%%  "
        "listings %4.1f%%  copying %4.1f%%\n",
        what, megabytes / t.total, t.total, megabytes / cp, cp, cp / t.total, 100 * t.checks / t.total,
        100 * t.listing / t.total, 100 * t.copying / t.total);
}

}  // namespace

int main(int argc, char** argv) {
    // A platform chosen by the caller is kept. It has to be settled before the application object
    // is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const char* base = std::getenv("TMPDIR");
    // The pictures, exports and cp copies all go under this folder, which keeps both sides on one
    // file system. QTemporaryDir removes it at the end.
    QTemporaryDir dir(QString::fromUtf8(base ? base : "/tmp") + "/veltrix-bench-export.XXXXXX");
    const fs::path root(dir.path().toStdString());
    // These sizes appear again in the project's expectedSize and in the template's canvas below; a
    // change has to be made in all three.
    const std::vector<std::pair<std::string, PixelSize>> devices{{"phone", {1320, 2868}}, {"pad", {2064, 2752}}};
    const std::vector<std::string> locales{"ar-SA", "ca-ES", "cs-CZ", "da-DK", "de-DE", "el-GR", "en-AU",
                                           "en-GB", "en-US", "es-ES", "es-MX", "fi-FI", "fr-FR", "he-IL",
                                           "hi-IN", "hu-HU", "id-ID", "it-IT", "ja-JP", "ko-KR", "nl-NL",
                                           "pl-PL", "pt-BR", "sv-SE", "tr-TR"};
    // This holds just the constant to 25. The list's own length is compared with it at run time,
    // before any picture is generated.
    static_assert(localeCount == 25);
    std::string project = R"json({"schemaVersion": 1, "app": {"bundleId": "com.example.bench"},
  "devices": {"phone": {"simulator": "iPhone 16 Pro Max", "expectedSize": [1320, 2868]},
              "pad": {"simulator": "iPad Pro 13-inch (M4)", "expectedSize": [2064, 2752]}},
  "flows": {"f": [{"launch": {}}]}, "sets": {"store": {"devices": ["phone", "pad"], "appearances": ["light"], "locales": [)json";
    // The first locale gets an opening quote alone and the later ones a comma before it, since
    // JSON allows no trailing comma.
    for (std::size_t i = 0; i < locales.size(); ++i) project += (i ? ", \"" : "\"") + locales[i] + "\"";
    project += "], \"frames\": [";
    for (int k = 1; k <= frameCount; ++k)
        project += (k > 1 ? ", " : "") + std::string(R"({"flow": "f", "name": "f)") + std::to_string(k) + "\"}";
    project += "]}}}";
    // The project and the template have to be on disk before the bundle is loaded and the
    // fingerprint taken from them.
    writeAtomically(root / "project.json", QByteArray::fromStdString(project));
    const fs::path templateFile = root / "templates" / "t.json";
    writeAtomically(templateFile, R"({"schemaVersion": 1, "canvas": {"phone": [1320, 2868], "pad": [2064, 2752]}})");
    const ProjectBundle bundle = ProjectBundle::load(root.string());
    const fs::path outputRoot = bundle.outputRoot();

    std::fprintf(stderr, "Generating 500 pictures...\n");
    // Taken from the render's own function, so the records carry what a real render of this
    // template and project would. If the check disagrees, exportOnce prints "stale render".
    const std::string fingerprint =
        RenderRunner::fingerprint(Template::decoded(readWholeFile(templateFile)), "store", bundle, templateFile);
    // Set a minute back so the times run in a believable order: captured, rendered 30 seconds
    // later, and the manifests written after that.
    const QDateTime captured = ManifestDates::now().addSecs(-60);
    std::vector<CellRecord> cells;
    RenderManifest rendered;
    rendered.set = "store";
    rendered.templatePath = "templates/t.json";
    rendered.updatedAt = ManifestDates::now();
    if (locales.size() != localeCount) return 1;
    double megabytes = 0;
    int seed = 0;
    for (const auto& [device, size] : devices) {
        std::vector<QByteArray> pictures;
        // Five pictures serve the 250 files of a device, which saves drawing and encoding each
        // one. The seed runs on across devices, 1 to 5 and then 6 to 10, so they share none.
        for (int k = 0; k < 5; ++k) pictures.push_back(picture(size.width, size.height, ++seed));
        for (const std::string& locale : locales) {
            for (int k = 1; k <= frameCount; ++k) {
                const std::string frame = "f" + std::to_string(k);
                const std::string id = "store/" + locale + "/" + device + "/light/" + frame;
                CellRecord capture;
                capture.id = id;
                capture.frame = frame;
                capture.position = k;
                capture.locale = locale;
                capture.device = device;
                capture.app.bundleId = "com.example.bench";
                capture.status = CellRecord::Status::captured;
                // The screenshot is named in the records but not written, since the files exported
                // are the framed ones.
                capture.outputs.push_back({"screenshot", id + ".png", size.width, size.height});
                capture.capturedAt = captured;
                cells.push_back(capture);
                RenderManifest::Record record;
                record.id = id;
                record.frame = frame;
                record.locale = locale;
                record.device = device;
                record.status = RenderManifest::Record::Status::rendered;
                record.output = "store.t/" + locale + "/" + device + "/light/" + ExportLayouts::positionText(k) + "-" +
                                frame + ".png";
                record.sources = {id + ".png"};
                record.renderedAt = captured.addSecs(30);
                record.fingerprint = fingerprint;
                // Frames 1 to 5 take pictures 1, 2, 3, 4 and 0, and frames 6 to 10 the same again,
                // so frames 1 and 6 of a locale have equal bytes.
                const QByteArray& bytes = pictures[static_cast<std::size_t>(k) % pictures.size()];
                // As the render keeps it, so the checks know the picture by its bytes.
                record.sha256 = sha256Hex(bytes);
                writeAtomically(outputRoot / *record.output, bytes);
                // Decimal megabytes, as in the printed MB/s. The manifest, which cp copies too,
                // isn't counted.
                megabytes += static_cast<double>(bytes.size()) / 1e6;
                rendered.frames.push_back(record);
            }
        }
    }
    RunManifest::make("store", ManifestDates::now(), cells).write(RunManifest::file(outputRoot, "store"));
    writeAtomically(outputRoot / "store.t" / "manifest.json", RenderManifest::encoded(rendered));
    const fs::path framed = outputRoot / "store.t";

    ExportJob job(bundle, ExportLayout::fastlane, "store", templateFile, Appearance::light);
    job.checksPreflight = false;
    // Three rounds, the order of export and cp swapped each round: on this
    // machine whichever copy runs second after a sync runs slower.
    std::vector<Timing> firsts, agains;
    std::vector<double> cpFirsts, cpAgains;
    for (int round = 0; round < 3; ++round) {
        // Fresh names for the round let pass 0 export into a folder that doesn't exist yet, while
        // pass 1 finds the files of pass 0. cp's folder is made beforehand; the export's is left
        // to the job.
        const fs::path exported = root / ("export-" + std::to_string(round));
        const fs::path copied = root / ("cp-" + std::to_string(round));
        fs::create_directories(copied);
        const bool exportFirst = round % 2 == 0;
        for (int pass = 0; pass < 2; ++pass) {
            if (exportFirst) {
                (pass ? agains : firsts).push_back(exportOnce(job, exported));
                (pass ? cpAgains : cpFirsts).push_back(cpSeconds(framed, copied));
            } else {
                (pass ? cpAgains : cpFirsts).push_back(cpSeconds(framed, copied));
                (pass ? agains : firsts).push_back(exportOnce(job, exported));
            }
        }
        // Both copies go before the next round, so the disk never holds more than one round's.
        fs::remove_all(exported);
        fs::remove_all(copied);
    }
    // The export and cp medians are chosen separately, so the two figures on a printed line may
    // come from different rounds.
    const Timing first = median(firsts);
    const Timing again = median(agains);
    const double cpFirst = median(cpFirsts);
    const double cpAgain = median(cpAgains);

    std::printf("%zu pictures, %.0f MB, fastlane layout, checks as under --ignore-preflight; medians of 3\n",
                first.written, megabytes);
    report("export into a new folder", first, cpFirst, megabytes);
    report("export into the same folder", again, cpAgain, megabytes);
    // Both sides move the same pictures, so the ratio of throughputs is the inverse ratio of
    // times: with cp at 2.0 s, an export of 2.4 s gives 0.83 and meets the goal, one of 2.6 s
    // gives 0.77 and doesn't. The exit code is 0 either way.
    std::printf("goal: the first export at least 0.80 of cp's throughput: %s\n",
                cpFirst / first.total >= 0.8 ? "met" : "not met");
    return 0;
}
