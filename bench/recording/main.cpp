// Cuts a 50 MB Motion JPEG stream recorded from the stand-in simulator in
// 4 KB, 64 KB and random chunks (MB/s, the three should be close), then runs
// the plant link check on the stand-in and splits its wall time into the
// stand-ins' own, the pauses and limits, and Veltrix's own work.

#include "VeltrixKit/Recording/LinkCheck.h"
#include "VeltrixKit/Recording/MJPEGParser.h"
#include "VeltrixKit/Simulator/ChildProcess.h"
#include "bench/StandInHome.h"
#include "tests/support/BuildPaths.h"

#include "bench/Median.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <random>

using namespace veltrix;

namespace {

// Records one stream into memory and feeds the same bytes to the parser under each chunking, so
// that only the chunk sizes differ between the figures. The link check afterwards runs through a
// process runner and a clock that add up the time spent inside them. Whatever part of the wall
// time neither of them claims is reported as the program's own. The parser rates and the time
// split are only printed; the exit code depends on whether the link check found a link.
const std::string tools = veltrix::testing::buildPath("/standins/bin");
constexpr std::size_t streamSize = 50u << 20;

// Time spent waiting for outside programs.
class TimingRunner : public SystemProcessRunner {
public:
    using SystemProcessRunner::run;
    // Passes the call on unchanged and adds its elapsed time once it returns. The total is a sum
    // over calls, so runs that overlapped would count more than once.
    ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      const Environment& environment, const Cancellation& cancellation) override {
        QElapsedTimer timer;
        timer.start();
        ProcessResult result = SystemProcessRunner::run(executable, arguments, environment, cancellation);
        nanoseconds += timer.nsecsElapsed();
        return result;
    }
    std::atomic<long long> nanoseconds{0};
};

// Hands time and sleeping to the system clock and keeps a total of the time slept.
class TimingClock : public FlowClock {
public:
    double now() const override { return system->now(); }
    // Counts the time measured rather than the seconds asked for, so a sleep that ends early or
    // late is booked as it happened. The total is mutable because this method is const.
    void sleep(double seconds, const Cancellation& cancellation) const override {
        QElapsedTimer timer;
        timer.start();
        system->sleep(seconds, cancellation);
        nanoseconds += timer.nsecsElapsed();
    }
    std::shared_ptr<FlowClock> system = FlowClock::system();
    mutable std::atomic<long long> nanoseconds{0};
};

// Returns at least streamSize bytes unless the child's output ends or a read fails first. The last
// read may overshoot by almost one buffer, and the stream can stop in the middle of a picture.
std::string record(const std::string& udid) {
    ChildProcess child = ChildProcess::spawn(
        tools + "/axe",
        {"stream-video", "--udid", udid, "--format", "mjpeg", "--fps", "60", "--quality", "70", "--scale", "1.0"}, {},
        false);
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < streamSize) {
        const ssize_t n = ::read(child.stdoutRead.get(), buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, std::size_t(n));
    }
    // The child may still be streaming when enough has been read, so it is told to stop and then
    // waited for, which keeps it from staying behind as a zombie.
    child.signal(SIGTERM);
    ::waitpid(child.pid, nullptr, 0);
    return bytes;
}

// Cycles through chunks until the stream is used up and trims the last piece: 10,000 bytes at
// {4096} are fed as 4096, 4096 and 1808. The list must not be empty, and its sizes must be above
// zero for the loop to advance. A new parser for each call keeps rounds independent.
std::size_t cut(const std::string& stream, const std::vector<std::size_t>& chunks) {
    MJPEGParser parser;
    std::size_t pictures = 0, at = 0, i = 0;
    while (at < stream.size()) {
        const std::size_t size = std::min(chunks[i++ % chunks.size()], stream.size() - at);
        pictures += parser.feed(std::string_view(stream).substr(at, size)).size();
        at += size;
    }
    return pictures;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::StandInHome home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("LUMENO_TOOLS", QByteArray::fromStdString(tools));
    auto runner = std::make_shared<TimingRunner>();
    Simctl simctl(runner);
    std::string udid;
    for (const SimulatorDevice& device : simctl.availableDevices())
        if (device.name == "iPhone 16 Pro Max") udid = device.udid;
    simctl.boot(udid);
    simctl.install(udid, veltrix::testing::buildPath("/Mossgate.app"));

    const std::string stream = record(udid);
    std::printf("stream: %.1f MB recorded from the stand-in\n", double(stream.size()) / (1 << 20));
    // The fixed seed repeats the same sizes on each run. They average about 64 KB, so 50 MB takes
    // roughly 800 of the 4,096 and the list does not start over.
    std::mt19937 random(17);
    std::uniform_int_distribution<std::size_t> sizes(1, 128 * 1024);
    std::vector<std::size_t> randomChunks(4096);
    for (auto& size : randomChunks) size = sizes(random);
    const std::pair<const char*, std::vector<std::size_t>> feeds[] = {
        {"4 KB chunks", {4096}}, {"64 KB chunks", {65536}}, {"random chunks", randomChunks}};
    for (const auto& [name, chunks] : feeds) {
        std::size_t pictures = 0;
        const double ms = bench::medianMs(5, [&] { pictures = cut(stream, chunks); });
        std::printf("MJPEGParser, %-13s %8.0f MB/s (%zu pictures, median of 5)\n", name,
                    double(stream.size()) / (1 << 20) / (ms / 1000), pictures);
    }

    const auto clock = std::make_shared<TimingClock>();
    LinkCheck check{ProjectBundle::load(veltrix::testing::sourcePath("/tests/projects/link-plant")), simctl};
    check.clock = clock;
    // The device listing, boot and install above went through this same runner, so its total is
    // cleared before the wall clock starts.
    runner->nanoseconds = 0;
    QElapsedTimer wall;
    wall.start();
    const LinkCheck::Report report = check.run("plant-by-tap", std::nullopt);
    const double total = double(wall.nsecsElapsed()) / 1e9;
    const double tools = double(runner->nanoseconds) / 1e9, pauses = double(clock->nanoseconds) / 1e9;
    // With 10 s of wall time, 6 s in tools and 3 s of pauses, 1 s or 10% is left. The subtraction
    // relies on tool runs and sleeps not overlapping.
    const double own = total - tools - pauses;
    std::printf("link check plant-by-tap: %s, %.2f s wall\n", report.opens.value_or("no link").c_str(), total);
    std::printf(
        "  inside the stand-ins %.2f s (%.0f%%), pauses and limits %.2f s (%.0f%%), Veltrix's own %.2f s (%.1f%%)\n",
        tools, 100 * tools / total, pauses, 100 * pauses / total, own, 100 * own / total);
    simctl.shutdown(udid);
    return report.opens ? 0 : 1;
}
