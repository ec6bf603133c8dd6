// The thumbnails of a captured set at 400 pixels, as the application decodes
// them: per thumbnail on one thread and on all cores, beside a full decode
// scaled afterwards and ImageMagick's `convert -thumbnail 400x400` of the same
// files on one thread; then every file through a fresh cache's loads, with
// the main thread's share of them and the cost the cache holds after.
//   thumbnails_bench <captured project folder>

#include "VeltrixUI/Support/ThumbnailCache.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The side of the square each picture is fitted into. The convert command below spells the same
// size out as text, so the two must change together.
constexpr int pixels = 400;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QStringList captures(const QString& project) {
    QStringList files;
    QDirIterator it(project + "/captures", {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The slashes make this match whole folder names: a file named a_trees.png stays in. The
        // test looks at the full path, so it also applies to the folders above the project.
        if (!file.contains("/_trees/") && !file.contains("/_failure/")) files << file;
    }
    // The directory iterator promises no order; sorting makes each run take the files in the same
    // sequence.
    files.sort();
    return files;
}

// The best of three passes, per thumbnail.
template <class Pass>
double best(Pass pass) {
    // Larger than any real pass, so the first one always replaces it.
    double fastest = 1e300;
    for (int round = 0; round < 3; ++round) fastest = std::min(fastest, pass());
    return fastest;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: thumbnails_bench <captured project folder>\n");
        return 2;
    }
    const QStringList files = captures(QString::fromLocal8Bit(argv[1]));
    if (files.isEmpty()) {
        std::fprintf(stderr, "no captures under %s/captures\n", argv[1]);
        return 1;
    }
    // A double, so the divisions below keep their fractions.
    const double count = files.size();

    const double oneThread = best([&] {
        const auto start = Clock::now();
        for (const QString& file : files)
            if (veltrix::ui::ThumbnailCache::decode(file, pixels).isNull())
                std::fprintf(stderr, "no picture: %s\n", qPrintable(file));
        return msSince(start) / count;
    });

    // hardware_concurrency may return 0 when the number is unknown; at least one worker is needed
    // to do the decoding.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double allCores = best([&] {
        // Made anew in each pass, so each round starts again at the first file. The clock starts
        // before the threads do, and their creation and joining are part of the figure.
        std::atomic<int> next{0};
        const auto start = Clock::now();
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < cores; ++i)
            workers.emplace_back([&] {
                // Each index is handed to exactly one worker, so a slow file does not hold up the
                // others. With 3 files and 8 workers, indexes 0 to 2 are decoded and the other
                // workers leave at once.
                for (int n = next++; n < files.size(); n = next++)
                    veltrix::ui::ThumbnailCache::decode(files[n], pixels);
            });
        for (auto& worker : workers) worker.join();
        return msSince(start) / count;
    });

    const double fullThenScaled = best([&] {
        const auto start = Clock::now();
        for (const QString& file : files) {
            const QImage full(file);
            const QImage scaled = full.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            if (scaled.isNull()) std::fprintf(stderr, "no picture: %s\n", qPrintable(file));
        }
        return msSince(start) / count;
    });

    // Through the cache as the tiles load: the main thread only keys and queues.
    veltrix::ui::ThumbnailCache cache;
    double mainThread = 0;
    int landed = 0;
    QEventLoop loop;
    const auto loadStart = Clock::now();
    for (const QString& file : files) {
        const auto start = Clock::now();
        // The count is a plain int and the loop belongs to this thread, so this relies on the
        // callbacks arriving here.
        cache.load(file, pixels, [&](const QImage&) {
            if (++landed == files.size()) loop.quit();
        });
        mainThread += msSince(start);
    }
    // A quit sent before exec has no effect, so entering the loop after the last picture landed
    // would wait for ever.
    if (landed < files.size()) loop.exec();
    const double throughCache = msSince(loadStart) / count;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MAGICK_THREAD_LIMIT", "1");
    const double convert = best([&] {
        const auto start = Clock::now();
        for (const QString& file : files) {
            QProcess process;
            process.setProcessEnvironment(environment);
            // Writing to null: discards the result, so no encoding is timed.
            process.start("convert", {file, "-thumbnail", "400x400", "null:"});
            // Also false when the program could not be started or took over a minute. The 0
            // returned then is lower than any real time, so best reports 0.
            if (!process.waitForFinished(60000) || process.exitCode() != 0) {
                std::fprintf(stderr, "convert failed on %s\n", qPrintable(file));
                return 0.0;
            }
        }
        return msSince(start) / count;
    });

    // Gives the real size for the heading, that of the first file: the aspect ratio is kept, so
    // one side may be under 400.
    const QImage sample = veltrix::ui::ThumbnailCache::decode(files.front(), pixels);
    std::printf("%d captures (%dx%d thumbnails), best of 3, per thumbnail:\n", static_cast<int>(count), sample.width(),
                sample.height());
    std::printf("  ThumbnailCache::decode, one thread:        %8.2f ms\n", oneThread);
    std::printf("  ThumbnailCache::decode, %2u threads:        %8.2f ms\n", cores, allCores);
    std::printf("  full decode + QImage::scaled, one thread:  %8.2f ms\n", fullThenScaled);
    std::printf("  full decode / ours on one thread:          %8.2fx\n", fullThenScaled / oneThread);
    // Turns milliseconds per picture into a rate: 5 ms each is 200 per second.
    std::printf("  ThumbnailCache::load, its own pool:        %8.2f ms (%.0f per second)\n", throughCache,
                1000 / throughCache);
    std::printf("  main thread inside load, all files:        %8.2f ms\n", mainThread);
    std::printf("  cache cost after:                          %8.1f MiB\n", cache.cost() / 1048576.0);
    std::printf("  convert -thumbnail 400x400, one thread:    %8.2f ms (a process per file)\n", convert);
    std::printf("  convert / ours on one thread:              %8.2fx\n", convert / oneThread);
    return 0;
}
