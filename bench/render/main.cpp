// Renders the sample's listing (24 images) on one thread, with where one
// picture's CPU time goes, and on all cores, then a copy of the sample with
// four times as many pictures (96) on one thread and on all cores, each
// all-core rate against one core's over the same pictures; then composes the same pictures
// with ImageMagick limited to one thread a process (MAGICK_THREAD_LIMIT=1): a
// gradient, the caption, the drawn device and the capture warped and masked
// into its screen, at the renderer's own geometry; one process at a time and
// one per core. One core against one core is CPU time against CPU time: the
// render's whole process (the painter's helper threads too) and convert's.
// Then the framed pictures encoded at zlib's levels and strategies. Last,
// the peak resident memory of `veltrix render` on all cores, for the sample
// and for a copy of it with four times as many pictures (its locale copied).

#include "VeltrixKit/Png/PngWriter.h"
#include "VeltrixKit/Render/Drawing/Caption.h"
#include "VeltrixKit/Render/Drawing/FontLibrary.h"
#include "VeltrixKit/Render/Drawing/PhaseTimes.h"
#include "VeltrixKit/Render/Poses/Pose.h"
#include "VeltrixKit/Render/Poses/PoseLibrary.h"
#include "VeltrixKit/Render/Runner/RenderRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <zlib.h>

using namespace veltrix;
namespace fs = std::filesystem;

namespace {

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing {
    double wall = 0;
    double cpu = 0;  // of the whole process, or of the children waited for
};

Timing render(const ProjectBundle& bundle, int threads, int expected, std::shared_ptr<PhaseTimes> phases = {}) {
    auto [tmpl, url] = RenderRunner::loadTemplate("listing", bundle);
    RenderRunner runner{bundle, tmpl, url, [](const std::string&) {}};
    runner.threads = threads;
    runner.phaseTimes = std::move(phases);
    const double cpu = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    const RenderSummary summary = runner.run("app-store", {});
    if (summary.rendered() != expected) std::fprintf(stderr, "only %d of %d rendered\n", summary.rendered(), expected);
    return {timer.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_SELF) - cpu};
}

// One thread against all cores over the same pictures, in turns: each
// all-core render follows a one-thread one, as a render's process meets
// memory the machine has taken back, and one more follows it at once, with
// the memory the last render just let go of.
struct Scaling {
    Timing one;        // medians
    Timing all;        // after a one-thread render
    Timing allAgain;   // right after an all-core render
    double ratio = 0;  // the turns' median of one's CPU time over all's wall time
};

Timing median(std::vector<Timing> runs) {
    std::vector<double> walls, cpus;
    for (const Timing& t : runs) {
        walls.push_back(t.wall);
        cpus.push_back(t.cpu);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

Scaling scaling(const ProjectBundle& bundle, int count, int turns) {
    render(bundle, 0, count);  // warm: the files
    std::vector<Timing> ones, alls, again;
    std::vector<double> ratios;
    for (int turn = 0; turn < turns; ++turn) {
        ones.push_back(render(bundle, 1, count));
        alls.push_back(render(bundle, 0, count));
        again.push_back(render(bundle, 0, count));
        ratios.push_back(ones.back().cpu / alls.back().wall);
    }
    std::sort(ratios.begin(), ratios.end());
    return {median(ones), median(alls), median(again), ratios[ratios.size() / 2]};
}

QString number(double v) { return QString::number(v, 'f', 1); }

// The framed pictures encoded at zlib's levels and strategies: milliseconds
// for all of them and their size beside today's (level 1, libpng's filtered).
void encoderSettings(const fs::path& framed) {
    // One picture decoded at a time, so the bench's own peak stays small.
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::recursive_directory_iterator(framed))
        if (entry.path().extension() == ".png") pictures.push_back(entry.path());
    struct Setting {
        const char* name;
        int strategy;
    };
    const Setting strategies[] = {{"filtered", -1}, {"default", Z_DEFAULT_STRATEGY}, {"rle", Z_RLE}};
    double todayBytes = 0;
    std::printf("  PNG encoding of the %zu framed pictures, one thread (today: level 1, filtered)\n", pictures.size());
    for (const int level : {1, 2, 3, 6}) {
        for (const Setting& setting : strategies) {
            double bytes = 0;
            double ms = 0;
            for (const fs::path& file : pictures) {
                const QImage picture =
                    QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
                QElapsedTimer timer;
                timer.start();
                bytes += static_cast<double>(
                    PngWriter::encode(picture, {.level = level, .strategy = setting.strategy}).size());
                ms += timer.nsecsElapsed() / 1e6;
            }
            if (todayBytes == 0) todayBytes = bytes;
            std::printf("    level %d %-8s  %7.0f ms  %6.2f MB  (%+.1f %% size)\n", level, setting.name, ms,
                        bytes / 1e6, 100 * (bytes / todayBytes - 1));
        }
    }
}

QJsonObject readJson(const fs::path& file) {
    QFile f(QString::fromStdString(file.string()));
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
}

void writeJson(const fs::path& file, const QJsonObject& object) {
    QFile f(QString::fromStdString(file.string()));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QJsonDocument(object).toJson());
}

// A copy of the captured sample whose set has four locales, each the
// captures and captions of en-US.
void quadrupled(const fs::path& from, const fs::path& to) {
    const QStringList copies = {"en-GB", "en-AU", "en-CA"};
    fs::create_directories(to / "captures" / "app-store");
    fs::copy(from / "project.json", to / "project.json");
    fs::copy(from / "templates", to / "templates", fs::copy_options::recursive);
    fs::copy(from / "captures" / "app-store", to / "captures" / "app-store", fs::copy_options::recursive);

    QJsonObject project = readJson(to / "project.json");
    QJsonObject sets = project["sets"].toObject();
    QJsonObject set = sets["app-store"].toObject();
    QJsonArray locales = set["locales"].toArray();
    for (const QString& locale : copies) locales.append(locale);
    set["locales"] = locales;
    sets["app-store"] = set;
    project["sets"] = sets;
    writeJson(to / "project.json", project);

    const fs::path templateFile = to / "templates" / "listing.json";
    QJsonObject tmpl = readJson(templateFile);
    QJsonObject frames = tmpl["frames"].toObject();
    for (const QString& name : frames.keys()) {
        QJsonObject frame = frames[name].toObject();
        QJsonObject caption = frame["caption"].toObject();
        for (const char* key : {"headline", "subtitle"}) {
            QJsonObject texts = caption[key].toObject();
            const QJsonValue text = texts.value("en-US");
            for (const QString& locale : copies) texts[locale] = text;
            caption[key] = texts;
        }
        frame["caption"] = caption;
        frames[name] = frame;
    }
    tmpl["frames"] = frames;
    writeJson(templateFile, tmpl);

    const fs::path manifestFile = to / "captures" / "app-store" / "manifest.json";
    QJsonObject manifest = readJson(manifestFile);
    QJsonArray cells = manifest["cells"].toArray();
    const QJsonArray original = cells;
    for (const QString& locale : copies) {
        fs::copy(to / "captures" / "app-store" / "en-US", to / "captures" / "app-store" / locale.toStdString(),
                 fs::copy_options::recursive);
        for (const QJsonValue& value : original) {
            // Every path and id of the cell names its locale as a folder.
            const QByteArray text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
            QString moved = QString::fromUtf8(text).replace("/en-US/", "/" + locale + "/");
            QJsonObject cell = QJsonDocument::fromJson(moved.toUtf8()).object();
            cell["locale"] = locale;
            cells.append(cell);
        }
    }
    manifest["cells"] = cells;
    writeJson(manifestFile, manifest);
}

// The peak resident memory of `veltrix render -t listing` of the project, in
// MB; 0 when it failed. Measured by GNU time, which forks the render from its
// own small process: a process this bench started itself would take over the
// bench's peak, since the kernel keeps a process's largest resident size
// across exec.
double renderPeakMB(const fs::path& project) {
    const std::string veltrix = (QCoreApplication::applicationDirPath() + "/veltrix").toStdString();
    QTemporaryDir scratch;
    const std::string report = scratch.path().toStdString() + "/peak";
    QProcess time;
    time.start("/usr/bin/time", {"-f", "%M", "-o", QString::fromStdString(report), QString::fromStdString(veltrix),
                                 "render", "-p", QString::fromStdString(project.string()), "-t", "listing"});
    if (!time.waitForFinished(-1) || time.exitStatus() != QProcess::NormalExit || time.exitCode() != 0) return 0;
    QFile kilobytes(QString::fromStdString(report));
    if (!kilobytes.open(QIODevice::ReadOnly)) return 0;
    return kilobytes.readAll().trimmed().toDouble() / 1024.0;
}

// One convert call for one output: the template's gradient, the device body,
// the capture warped onto the screen's corners and masked by its rounded
// outline, the headline and subtitle, all at the renderer's rectangles.
QStringList convertArguments(const fs::path& capture, const Pose& pose, const FrameLayout& layout, QSize canvas,
                             const Caption& caption, const ResolvedStyle& style, const fs::path& out) {
    const QRectF device = layout.devices.at(0);
    const double k = device.width() / pose.body.width();
    QStringList corners;
    const QPointF o = device.topLeft();
    const QSize c = QImageReader(QString::fromStdString(capture.string())).size();
    const QPointF src[4] = {
        {0, 0}, {double(c.width()), 0}, {double(c.width()), double(c.height())}, {0, double(c.height())}};
    for (int i = 0; i < 4; ++i) {
        const QPointF d = o + pose.corners[i] * pose.scale * k;
        corners << number(src[i].x()) + "," + number(src[i].y()) + " " + number(d.x()) + "," + number(d.y());
    }
    const QRectF screen(o + pose.corners[0] * pose.scale * k, o + pose.corners[2] * pose.scale * k);
    const QString size = QString("%1x%2").arg(canvas.width()).arg(canvas.height());
    const auto& gradient = std::get<Background::Gradient>(style.background.value);
    const double top = layout.caption ? layout.caption->top() : 0;
    const CaptionParagraph& headline = caption.text.at(0);
    const CaptionParagraph& subtitle = caption.text.at(caption.text.size() - 1);
    return {"-size", size, QString::fromStdString("gradient:" + gradient.colors.front() + "-" + gradient.colors.back()),
            // the device body
            "-fill", "#A7A7AD", "-draw",
            QString("roundrectangle %1,%2 %3,%4 %5,%5")
                .arg(number(device.left()), number(device.top()), number(device.right()), number(device.bottom()),
                     number(0.09 * device.width())),
            "-fill", "#0B0B0D", "-draw",
            QString("roundrectangle %1,%2 %3,%4 %5,%5")
                .arg(number(device.left() + 10), number(device.top() + 10), number(device.right() - 10),
                     number(device.bottom() - 10), number(0.085 * device.width())),
            // the capture warped into the screen and masked by its rounded outline
            "(", QString::fromStdString(capture.string()), "-alpha", "set", "-virtual-pixel", "transparent",
            // captures are canvas-sized, so the warped picture keeps the canvas's size
            "-distort", "Perspective", corners.join(" "), "(", "-size", size, "xc:none", "-fill", "white", "-draw",
            QString("roundrectangle %1,%2 %3,%4 %5,%5")
                .arg(number(screen.left()), number(screen.top()), number(screen.right()), number(screen.bottom()),
                     number(0.08 * device.width())),
            ")", "-compose", "DstIn", "-composite", ")", "-compose", "Over", "-geometry", "+0+0", "-composite",
            "-gravity", "north", "-font", "/usr/share/fonts/opentype/inter/Inter-Bold.otf", "-pointsize",
            number(headline.font.pointSizeF()), "-fill", headline.color.name(), "-annotate", "+0+" + number(top),
            headline.text, "-font", "/usr/share/fonts/opentype/inter/Inter-Regular.otf", "-pointsize",
            number(subtitle.font.pointSizeF()), "-fill", subtitle.color.name(), "-annotate",
            "+0+" + number(top + layout.caption->height() - 1.3 * subtitle.font.pointSizeF()), subtitle.text,
            QString::fromStdString(out.string())};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_bench <captured sample project>\n");
        return 2;
    }
    std::optional<ProjectBundle> loaded;
    try {
        loaded = ProjectBundle::load(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "render_bench: %s\n", error.what());
        return 2;
    }
    const ProjectBundle& bundle = *loaded;
    const int cores = QThread::idealThreadCount();
    QTemporaryDir copy;
    const fs::path large = fs::path(copy.path().toStdString()) / "project";
    quadrupled(argv[1], large);
    const ProjectBundle largeBundle = ProjectBundle::load(large);
    render(bundle, 0, 24);  // warm: fonts, file caches
    const auto phases = std::make_shared<PhaseTimes>();
    render(bundle, 1, 24, phases);  // where one picture's time goes
    const Scaling sample = scaling(bundle, 24, 5);
    const Scaling quadrupled = scaling(largeBundle, 96, 3);

    // The same 24 compositions for ImageMagick, at the geometry the renderer
    // computes for them: the caption box measured as it measures it.
    const auto [tmpl, url] = RenderRunner::loadTemplate("listing", bundle);
    FontLibrary fonts;
    const fs::path out = bundle.outputRoot() / "magick";
    fs::create_directories(out);
    std::vector<QStringList> jobs;
    for (const std::string device : {"iphone-6.9", "ipad-13"}) {
        const Pose pose = Pose::load(PoseLibrary::lookup(device, bundle.root, PoseLibrary::userFolder())->folder);
        const PixelSize pixels = *bundle.project.devices.at(device).expectedSize;
        const QSizeF canvas(pixels.width, pixels.height);
        const auto& frames = bundle.project.sets.at("app-store").frames;
        for (const std::string look : {"light", "dark"}) {
            for (std::size_t i = 0; i < frames.size(); ++i) {
                const ResolvedStyle style = tmpl.style(frames[i].name, device);
                const std::optional<Caption> caption =
                    Caption::make(style.caption, "en-US", canvas, fonts, [](const std::string&) { return QImage(); });
                const FrameLayout layout =
                    FrameLayout::compute(canvas, style.layout, caption->box(style.caption, canvas.width()),
                                         {pose.aspect()}, style.scale, QPointF(style.offsetX, style.offsetY));
                const fs::path capture = bundle.outputRoot() / "app-store" / "en-US" / device / look /
                                         ("0" + std::to_string(i + 1) + "-" + frames[i].name + ".png");
                jobs.push_back(convertArguments(capture, pose, layout, canvas.toSize(), *caption, style,
                                                out / (device + "-" + look + "-" + frames[i].name + ".png")));
            }
        }
    }
    QProcessEnvironment oneThread = QProcessEnvironment::systemEnvironment();
    oneThread.insert("MAGICK_THREAD_LIMIT", "1");
    auto magick = [&](int parallel) {
        const double cpu = cpuSeconds(RUSAGE_CHILDREN);
        QElapsedTimer timer;
        timer.start();
        std::size_t next = 0;
        std::vector<QProcess*> running;
        int failures = 0;
        while (next < jobs.size() || !running.empty()) {
            while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
                auto* p = new QProcess;
                p->setProcessEnvironment(oneThread);
                p->start("/usr/bin/convert", jobs[next++]);
                running.push_back(p);
            }
            running.front()->waitForFinished(-1);
            if (running.front()->exitCode() != 0) {
                ++failures;
                if (failures == 1) std::fprintf(stderr, "%s\n", running.front()->readAllStandardError().constData());
            }
            delete running.front();
            running.erase(running.begin());
        }
        if (failures) std::fprintf(stderr, "convert failed %d times\n", failures);
        return Timing{timer.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpu};
    };
    const Timing magickOne = magick(1);
    const Timing magickAll = magick(cores);

    encoderSettings(bundle.outputRoot() / "app-store.listing");
    const double peak = renderPeakMB(argv[1]);
    const double largePeak = renderPeakMB(large);

    const double images = 24;
    const int counted = std::min(cores, 8);
    QFile load("/proc/loadavg");
    const QByteArray loadAverage = load.open(QIODevice::ReadOnly) ? load.readLine().trimmed() : "unknown";
    std::printf("render bench: the sample's 24 framed images, %d cores (load average %s)\n", cores,
                loadAverage.constData());
    const Timing& one = sample.one;
    const Timing& all = sample.all;
    const double oneCore = images / one.cpu;  // images a CPU second
    std::printf("  Veltrix, 1 thread      %6.2f images/s; %5.2f s of CPU, %6.2f images a CPU second (one core)\n",
                images / one.wall, one.cpu, oneCore);
    std::printf("    one picture's CPU time:");
    double total = 0;
    for (std::size_t k = 0; k < renderPhaseNames.size(); ++k) total += phases->seconds(static_cast<RenderPhase>(k));
    std::size_t largest = 0;
    for (std::size_t k = 0; k < renderPhaseNames.size(); ++k) {
        const double seconds = phases->seconds(static_cast<RenderPhase>(k));
        if (seconds > phases->seconds(static_cast<RenderPhase>(largest))) largest = k;
        std::printf("%s %s %.1f ms (%.0f %%)", k ? "," : "", std::string(renderPhaseNames[k]).c_str(),
                    1000 * seconds / images, total > 0 ? 100 * seconds / total : 0.0);
    }
    std::printf("; the largest: %s\n", std::string(renderPhaseNames[largest]).c_str());
    // All cores against one core over the same pictures: the sample's 24
    // (three a core) and the copy's 96 (twelve a core), each judged on the
    // all-core render that follows a one-thread one.
    const auto allCores = [&](const char* pass, double count, const Scaling& s, int turns) {
        std::printf(
            "  Veltrix, all cores, %s  %6.2f images/s  (%.2f x one core on the same pictures; goal >= 0.75 x %d = "
            "%.2f: %s); %5.2f s of CPU against %5.2f on one thread; medians of %d turns\n",
            pass, count / s.all.wall, s.ratio, counted, 0.75 * counted, s.ratio >= 0.75 * counted ? "met" : "not met",
            s.all.cpu, s.one.cpu, turns);
        std::printf("    right after an all-core render   %6.2f images/s  (%.2f x one core); %5.2f s of CPU\n",
                    count / s.allAgain.wall, s.one.cpu / s.allAgain.wall, s.allAgain.cpu);
    };
    allCores("the sample's 24    ", images, sample, 5);
    allCores("96 (4 x the sample)", 96, quadrupled, 3);
    std::printf("  convert, 1 process     %6.2f images/s; %5.2f s of CPU (MAGICK_THREAD_LIMIT=1)\n",
                images / magickOne.wall, magickOne.cpu);
    std::printf("  convert, %d processes  %6.2f images/s (MAGICK_THREAD_LIMIT=1)\n", cores, images / magickAll.wall);
    const double perCore = magickOne.cpu / one.cpu;
    std::printf(
        "  Veltrix / convert      %6.2f on one core, CPU time against CPU time (goal >= 12: %s); "
        "%.2f by wall time on one thread, %.2f on all cores\n",
        perCore, perCore >= 12 ? "met" : "not met", magickOne.wall / one.wall, magickAll.wall / all.wall);
    // `veltrix render` draws a picture a core, each within its share.
    const double goal = 100 + 64.0 * cores;
    std::printf(
        "  veltrix render, all cores (%d pictures in flight), peak resident memory (goal <= 100 + 64 x %d = %.0f MB)\n",
        cores, cores, goal);
    std::printf("    the sample's 24 pictures   %6.0f MB  (%s)\n", peak, peak > 0 && peak <= goal ? "met" : "not met");
    std::printf("    4 times as many, 96        %6.0f MB  (%s)\n", largePeak,
                largePeak > 0 && largePeak <= goal ? "met" : "not met");
    return 0;
}
