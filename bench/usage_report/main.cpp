// Times one usage report over HTTPS to a loopback server: the first of a
// session (thread, network manager and handshake) and later ones (the
// connection kept), beside curl posting the same body to the same server,
// each curl a process of its own. Then a report while sharing is off, which
// must cost under 1 ms. Exits 1 when it does not, or when a post went missing.

#include "VeltrixPlatform/PlatformProductEvents.h"
#include "VeltrixPlatform/ProductEventPayload.h"
#include "bench/Median.h"
#include "tests/support/HttpsTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace veltrix;

namespace {

// Used for each median. The cold report comes on top, so the server should end up with 16 reports.
constexpr int kRuns = 15;

// The file is flushed and closed when it goes out of scope, so curl finds it complete once this
// returns.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir config;
    // Points the configuration folder at a temporary one before the sharing setting is created and
    // switched on below.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    testing::HttpsTestServer server;

    const UsageSharing sharing("app.veltrix.Veltrix.bench");
    sharing.set(true);
    EphemeralSession::Configuration configuration;
    // Makes the test server's certificate an accepted authority for this session alone; curl gets
    // the same one through --cacert.
    configuration.ssl.setCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(server.certificatePem())));
    PlatformProductEvents events(QUrl(QString::fromStdString(server.baseURL())), "0.1.0", 1, sharing,
                                 std::make_shared<EphemeralSession>(configuration));
    const auto report = [&] { events.report(ProductEvent::ownAppCaptureCompleted, ProductSurface::cli); };

    QElapsedTimer cold;
    cold.start();
    // Must stay the first report made through this object, since the cost of starting up is what
    // is measured. The runs after it find the connection open.
    report();
    const double coldMs = static_cast<double>(cold.nsecsElapsed()) / 1e6;
    const double warmMs = bench::medianMs(kRuns, report);
    // Read as soon as the last report returns and before curl posts anything, so a report counts
    // only if it has arrived by then.
    const std::size_t reported = server.requests().size();

    // Stays at -1 when curl is not found, which also drops the comparison from the output and the
    // curl condition from the exit code.
    double curlMs = -1;
    std::size_t curled = 0;
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (!curl.isEmpty()) {
        QTemporaryDir files;
        const QString certificate = files.filePath(QStringLiteral("server.pem"));
        const QString bodyFile = files.filePath(QStringLiteral("body.json"));
        writeFile(certificate, QByteArray::fromStdString(server.certificatePem()));
        writeFile(bodyFile, body(ProductEventPayload(*sharing.analyticsID(), UsageSharing::newUUID(), "0.1.0", 1,
                                                     ProductSurface::cli, ProductEvent::ownAppCaptureCompleted)));
        const QStringList arguments{
            QStringLiteral("-sS"),
            QStringLiteral("-o"),
            QStringLiteral("/dev/null"),
            QStringLiteral("--cacert"),
            certificate,
            QStringLiteral("-H"),
            QStringLiteral("Content-Type: application/json"),
            QStringLiteral("--data-binary"),
            QLatin1Char('@') + bodyFile,
            QString::fromStdString(server.baseURL()) + QStringLiteral("/api/v1/product-events")};
        const std::size_t before = server.requests().size();
        // execute waits for the process to end, so each run pays for starting curl and for a new
        // connection.
        curlMs = bench::medianMs(kRuns, [&] { QProcess::execute(curl, arguments); });
        curled = server.requests().size() - before;
    }

    sharing.set(false);
    const double offMs = bench::medianMs(kRuns, report);
    // With 16 reports and 15 posts from curl the total must still be 31; a report sent while
    // sharing is off would make it 32.
    const bool nothingSent = server.requests().size() == reported + curled;

    std::printf("usage report over loopback HTTPS (median of %d)\n", kRuns);
    std::printf("  report, cold     %8.2f ms\n", coldMs);
    std::printf("  report, warm     %8.2f ms\n", warmMs);
    if (curlMs >= 0) {
        std::printf("  curl, same body  %8.2f ms   (%zu of %d received)\n", curlMs, curled, kRuns);
        std::printf("  cold / curl      %8.3f\n  warm / curl      %8.3f\n", coldMs / curlMs, warmMs / curlMs);
    } else {
        std::printf("  curl             not installed\n");
    }
    std::printf("  sharing off      %8.4f ms   (limit 1 ms)\n", offMs);
    std::printf("  reports received %zu of %d\n", reported, kRuns + 1);

    // Requires the sharing-off median to stay under 1 ms and the posts to be complete; the cold
    // and warm times are printed but not judged.
    const bool ok = offMs < 1.0 && reported == static_cast<std::size_t>(kRuns + 1) && nothingSent &&
                    (curlMs < 0 || curled == static_cast<std::size_t>(kRuns));
    return ok ? 0 : 1;
}
