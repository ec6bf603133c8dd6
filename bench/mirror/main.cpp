// The recording mirror end to end: a stand-in tool draws the monotonic clock
// as blocks in every frame and streams it at 10 frames a second, half size;
// the recorder's own frame source reads it, noting each JPEG's hand-over,
// and a shown MirrorPane paints it, reading the blocks at each paint. Then
// the same JPEGs are decoded as the recorder does and by djpeg.
//
//   mirror_bench [--seconds N]   (30 by default)

#include "VeltrixKit/Recording/FlowRecorder.h"
#include "VeltrixKit/Recording/SimulatorMirror.h"
#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/Recorder/Views/MirrorPane.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "bench/Files.h"
#include "bench/Median.h"
#include "bench/mirror/ClockBlocks.h"
#include "tests/support/Store.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <set>

// POSIX leaves this declaration to the program; runMs passes it on so that a spawned tool gets
// this process's environment.
extern char** environ;

using namespace veltrix;
using namespace veltrix::ui;

namespace {

// Used both to ask for the stream and to read the blocks out of its pictures; the two must agree,
// or the reader would look for the blocks in the wrong places.
constexpr double scale = 0.5;
// Hand-overs this close to the end may not have had their paint yet.
constexpr double tailMs = 300;

// The smallest project that gives the recorder a cell: one flow, one frame, one locale and one
// device. main asks for the flow by the name "clock", so the key here and the name there must stay
// the same.
Project generate() {
    Project project;
    project.app.bundleID = "org.example.clock";
    project.devices["phone"].simulator = "iPhone 16 Pro Max";
    project.flows["clock"] = {FlowStep::launch()};
    CaptureSet set;
    set.frames = {Frame{.name = "clock", .flow = "clock"}};
    set.locales = {"en-US"};
    set.devices = {"phone"};
    project.sets["clock"] = set;
    return project;
}

// Everything answers at once with one screen the size of the stand-in's.
class StillEngine : public FlowRecorder {
public:
    StillEngine(ProjectBundle bundle, Cell cell)
        : FlowRecorder(std::move(bundle), std::move(cell), Simctl(std::make_shared<SystemProcessRunner>())) {}
    // Answers with a fixed, already booted device and starts no process, so the run does not wait
    // for a simulator.
    SimulatorDevice prepare(const Cancellation&) override {
        return SimulatorDevice{.udid = "CLOCK",
                               .name = "iPhone 16 Pro Max",
                               .state = "Booted",
                               .runtime = "iOS 18.2",
                               .deviceType = std::nullopt};
    }
    RecordedScreen play(const std::vector<FlowStep>&, const Cancellation&) override { return screen(); }
    RecordedScreen settledScreen(const Cancellation&) override { return screen(); }

private:
    static RecordedScreen screen() {
        return {.elements = {AccessibilityElement{.type = "Application", .frame = QRectF(0, 0, 440, 956)}}};
    }
};

// One JPEG and when the recorder got it. The bytes are kept so that decoding can be timed after
// the run, which means memory grows with the run's length.
struct HandOver {
    double atMs;
    QByteArray jpeg;
};

// A paint whose blocks could not be read has no stamp: it counts towards the painted rate but is
// matched to no hand-over.
struct Paint {
    double atMs;
    std::optional<std::uint64_t> stamp;
};

// The lock covers only the hand-overs, which the frame source may add from another thread. The
// paints need none: paintEvent adds them on the GUI thread, and main reads them there once the
// event loop has ended.
class Notes {
public:
    void handOver(const QByteArray& jpeg) {
        // Read before taking the lock, so that waiting for it does not make the hand-over look
        // later.
        const double at = bench::clockblocks::nowMs();
        std::lock_guard lock(mutex_);
        handOvers_.push_back({at, jpeg});
    }
    std::vector<HandOver> handOvers() {
        // Gives out a copy, so the caller can walk the list while the stream may still be adding
        // to it.
        std::lock_guard lock(mutex_);
        return handOvers_;
    }
    std::vector<Paint> paints;

private:
    std::mutex mutex_;
    std::vector<HandOver> handOvers_;
};

// The pane as the recorder shows it; each new picture's first paint is noted
// once it is drawn.
class TimedPane : public MirrorPane {
public:
    TimedPane(RecorderModel& recorder, Notes& notes) : MirrorPane(recorder), recorder_(recorder), notes_(notes) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        // Every paint is timed, including repaints of a picture already shown; only the stamps
        // below are limited to new pictures.
        const double t0 = bench::clockblocks::nowMs();
        MirrorPane::paintEvent(event);
        paintMs.push_back(bench::clockblocks::nowMs() - t0);
        const QImage& frame = recorder_.frame();
        // The cache key changes with the image's content, so a repaint of the same picture stops
        // here and cannot be noted as a later first paint.
        if (frame.isNull() || frame.cacheKey() == shown_) return;
        // Taken before the blocks are read, so that the reading does not count as paint delay.
        const double at = bench::clockblocks::nowMs();
        shown_ = frame.cacheKey();
        notes_.paints.push_back({at, bench::clockblocks::read(frame, scale)});
    }

public:
    std::vector<double> paintMs;

private:
    RecorderModel& recorder_;
    Notes& notes_;
    qint64 shown_ = 0;
};

// Wall milliseconds of one run of the program; negative when it fails.
double runMs(const std::string& program, std::vector<std::string> args) {
    std::vector<char*> argv;
    // The program name must go in before the pointers are collected, since inserting can move the
    // strings they point into. args is a copy, so it outlives the spawn and may be handed out as
    // writable memory.
    args.insert(args.begin(), program);
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const double start = bench::clockblocks::nowMs();
    pid_t pid = 0;
    // Returns an error number instead of setting errno, hence the comparison with 0. The time from
    // here on includes the program's start and exit, which main subtracts for djpeg.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return bench::clockblocks::nowMs() - start;
}

// The goal is only printed beside the figures; nothing compares them or changes the exit code.
void row(const char* what, const std::vector<double>& ms, const char* goal) {
    std::printf("  %-28s median %6.1f ms   p95 %6.1f ms   (%zu frames)%s\n", what, bench::median(ms),
                bench::percentile(ms, 0.95), ms.size(), goal);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed. A platform set
    // from outside wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double seconds = 30;
    const QStringList args = app.arguments();
    // Without a value after the flag, args.value gives an empty string, which converts to 0 and is
    // refused below, as is text that is not a number.
    if (const int at = args.indexOf("--seconds"); at >= 0) seconds = args.value(at + 1).toDouble();
    if (seconds <= 0) {
        std::fprintf(stderr, "--seconds wants a number of seconds above 0.\n");
        return 64;
    }
    const std::string clockApp = (QCoreApplication::applicationDirPath() + "/mirror_clock").toStdString();
    if (!QFile::exists(QString::fromStdString(clockApp))) {
        std::fprintf(stderr, "mirror_clock is not built beside this program (%s).\n", clockApp.c_str());
        return 1;
    }

    QTemporaryDir folder;
    bench::put(std::filesystem::path(folder.path().toStdString()) / "project.json", generate().encoded());
    SimulatorClaims claims{SimulatorClaims::Listing{}};
    ProjectStore store(folder.path().toStdString(), claims, nullptr);
    const std::unique_ptr<WindowServices> owned = veltrix::ui::testing::windowModel(store);
    WindowServices& window = *owned;
    const std::optional<Cell> cell = window.flowModel("clock").testCell();
    if (!cell || !store.bundle()) {
        std::fprintf(stderr, "The benchmark's project did not open.\n");
        return 1;
    }

    // Declared before the recorder and the pane, so that it is destroyed after them; the pane and
    // the frame source hold references to it.
    Notes notes;
    RecorderModel::Frames frames = [&notes, clockApp](const std::string& udid) -> RecorderModel::FrameStream {
        // The returned function shares ownership of the stream, which therefore lives as long as
        // the recorder keeps that function.
        std::shared_ptr<MirrorStream> stream = SimulatorMirror::frames(udid, clockApp, 10, scale);
        return [stream, &notes](const Cancellation& cancellation) {
            std::optional<QByteArray> picture = stream->next(cancellation);
            if (picture) notes.handOver(*picture);
            return picture;
        };
    };
    RecorderModel recorder(store, "clock", *cell, *store.bundle(),
                           std::make_shared<StillEngine>(*store.bundle(), *cell), frames);
    TimedPane pane(recorder, notes);
    pane.resize(420, 860);
    pane.show();
    recorder.start();
    const double began = bench::clockblocks::nowMs();
    // The loop runs until this timer quits it: 0.5 seconds becomes 500 ms.
    QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    const double ended = bench::clockblocks::nowMs();
    // Copied before cancelling, so pictures that arrive while the recorder stops are not counted.
    const std::vector<HandOver> handOvers = notes.handOvers();
    recorder.cancel();

    // Each JPEG's stamp, decoded as the recorder decodes it.
    std::vector<double> decodeMs;
    // Keyed by the time drawn into the picture, which is what ties a hand-over to its paint.
    // emplace keeps the first entry, so a picture delivered twice counts from its earlier
    // hand-over.
    std::map<std::uint64_t, double> handedAt;
    int unreadable = 0;
    for (const HandOver& handOver : handOvers) {
        QImage picture;
        const double start = bench::clockblocks::nowMs();
        const bool decoded = picture.loadFromData(handOver.jpeg, "JPG");
        // Each JPEG adds a decode time, even one from the tail or without readable blocks. Only
        // the matching leaves out the tail: for a run ending at 30000 ms, a hand-over at 29800 is
        // past 29700 and is dropped.
        decodeMs.push_back(bench::clockblocks::nowMs() - start);
        const auto stamp = decoded ? bench::clockblocks::read(picture, scale) : std::nullopt;
        if (!stamp)
            ++unreadable;
        else if (handOver.atMs < ended - tailMs)
            handedAt.emplace(*stamp, handOver.atMs);
    }
    std::map<std::uint64_t, double> paintedAt;
    for (const Paint& paint : notes.paints)
        if (paint.stamp) paintedAt.emplace(*paint.stamp, paint.atMs);

    std::vector<double> drawToHand, handToPaint, drawToPaint;
    int painted = 0;
    // For a stamp of 1000, a hand-over at 1030 and a paint at 1041, the three lists get 30, 11 and
    // 41. A frame that was never painted adds only to the first list and lowers the painted share.
    for (const auto& [stamp, at] : handedAt) {
        drawToHand.push_back(at - double(stamp));
        const auto paint = paintedAt.find(stamp);
        if (paint == paintedAt.end()) continue;
        ++painted;
        handToPaint.push_back(paint->second - at);
        drawToPaint.push_back(paint->second - double(stamp));
    }
    const double runSeconds = (ended - began) / 1000;
    std::printf("mirror at 10 frames a second, scale %.1f, over %.1f s:\n", scale, runSeconds);
    std::printf("  delivered %.1f frames a second, painted %.1f a second\n", double(handOvers.size()) / runSeconds,
                double(notes.paints.size()) / runSeconds);
    // With no frame to match the share is 0, which avoids dividing by zero.
    const double share = handedAt.empty() ? 0 : 100.0 * painted / double(handedAt.size());
    std::printf("  painted %d of %zu delivered frames: %.1f %%   (goal >= 98 %%)%s\n", painted, handedAt.size(), share,
                unreadable ? qPrintable(QString("; %1 pictures without readable blocks").arg(unreadable)) : "");
    row("drawing -> hand-over", drawToHand, "   (the stand-in's share)");
    row("hand-over -> paint", handToPaint, "   (goal median <= 12 ms, p95 <= 25 ms)");
    row("drawing -> paint", drawToPaint, "");
    row("one paint of the pane", pane.paintMs, "");

    // djpeg on the same frames, less what starting it costs.
    const std::string djpeg = QStandardPaths::findExecutable("djpeg").toStdString();
    // The mirror's figures are already printed, so a machine without djpeg still ends with
    // success.
    if (djpeg.empty()) {
        std::printf("  decode per frame: median %.2f ms; djpeg is not installed (libjpeg-turbo-progs).\n",
                    bench::median(decodeMs));
        return 0;
    }
    QTemporaryDir pictures;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < handOvers.size(); ++i) {
        files.push_back((pictures.path() + QString("/%1.jpg").arg(i)).toStdString());
        bench::put(files.back(), handOvers[i].jpeg);
    }
    // A picture this small costs next to nothing to decode, so the median of its runs stands for
    // what starting and ending djpeg takes.
    QImage tiny(8, 8, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    const std::string empty = (pictures.path() + "/tiny.jpg").toStdString();
    tiny.save(QString::fromStdString(empty), "JPEG");
    std::vector<double> startMs, djpegMs;
    for (int i = 0; i < 30; ++i) startMs.push_back(runMs(djpeg, {"-outfile", "/dev/null", empty}));
    const double start = bench::median(startMs);
    for (const std::string& file : files) {
        const double ms = runMs(djpeg, {"-outfile", "/dev/null", file});
        // A run can beat the median start, so the difference is held at 0 or above. With a start
        // of 3.2 ms, a run of 4.0 ms counts as 0.8 ms of decoding.
        if (ms >= 0) djpegMs.push_back(std::max(0.0, ms - start));
    }
    const double ours = bench::median(decodeMs), theirs = bench::median(djpegMs);
    std::printf("  decode per frame: median %.2f ms; djpeg %.2f ms (%.2f ms with its start): %.2f x   (goal <= 2 x)\n",
                ours, theirs, theirs + start, theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
