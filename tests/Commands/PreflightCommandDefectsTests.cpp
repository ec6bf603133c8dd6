// `veltrix preflight` on a copy of the defects project after its screens were
// captured from Mossgate's defects build on the stand-in simulator.

#include "CommandHarness.h"
#include "tests/VeltrixKit/Preflight/DriverDefectsCapture.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Preflight/PreflightProblem.h"
#include "VeltrixKit/Records/RunManifest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace veltrix {
namespace {

using testing::DefectsCapture;
using testing::runVeltrix;

// Decodes one top-level array of the JSON report, "problems" or "ignored", into typed values. That
// lets the test compare whole lists with ==, rather than JSON text.
std::vector<PreflightProblem> problemsIn(const std::string& jsonReport, const char* key) {
    return json::decodeArray<PreflightProblem>(json::Value::parse(QByteArray::fromStdString(jsonReport)).required(key));
}

// Works in three steps on one project: capture the screens and write their manifest, check them as
// text and as JSON, then put the command's own ignore entries into project.json and check again.
// Each step needs what the one before left on disk.
TEST(PreflightCommandDefects, FindsThePlantedDefectsAndItsEntriesSilenceExactlyThem) {
    VELTRIX_REQUIRE_BUILT(DefectsCapture::available(), "needs the stand-in tools and Mossgate's defects build");
    QTemporaryDir folder;
    const std::string root = folder.path().toStdString();
    const std::string projectFile = root + "/project.json";
    // The test later rewrites project.json, so it works on a copy in a temporary folder and leaves
    // the source project as it was.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(DefectsCapture::project + "/project.json"),
                            QString::fromStdString(projectFile)));
    {
        // The block ends the capture device's life before any preflight runs. The manifest is
        // written inside it because its path comes from device.bundle; the commands afterwards
        // learn of the captures from that file.
        DefectsCapture device(ProjectBundle::load(root));
        const std::vector<CellRecord> records = device.captureScreens();
        RunManifest::make("defects", QDateTime::currentDateTimeUtc(), records)
            .write(RunManifest::file(device.bundle.outputRoot(), "defects"));
    }

    const auto text = runVeltrix({"preflight", "-p", root});
    EXPECT_EQ(text.status, 1) << text.err;
    struct Planted {
        std::string header;
        std::string sentence;
    };
    const Planted planted[] = {
        {"defects/en-US/iphone-6.9/light/today  Placeholder Text", "\u201cLorem\u201d: Looks like placeholder text."},
        {"defects/en-US/iphone-6.9/light/garden  Placeholder Text", "\u201cJohn Doe\u201d: A placeholder name."},
        {"defects/en-US/iphone-6.9/light/garden  Placeholder Text", "\u201cTest Plant\u201d: Looks like test data."},
        {"defects/en-US/iphone-6.9/light/plant  Numbers", "\u201cNaN\u201d: A number that failed to compute."},
        {"defects/en-US/iphone-6.9/light/plant  Numbers",
         "\u201c0.30000000000000004\u201d: A number shown without formatting."},
        {"defects/en-US/iphone-6.9/light/schedule  Dates and Times",
         "\u201cat 25:30\u201d: A time that doesn't exist."},
        {"defects/en-US/iphone-6.9/light/shop  Numbers",
         "\u201c9,999.00\u201d: Above the project's highest for this element (500)."},
        {"defects/de-DE/iphone-6.9/light/shop  Placeholder Text", "\u201c(null)\u201d: A missing value shown as code."},
        {"defects/de-DE/iphone-6.9/light/plant  Translation", "Not translated: "},
    };
    for (const Planted& p : planted) {
        // The sentence is looked for from its header onwards, so one printed only earlier does not
        // count. Where two rows share a header, as with garden, both searches begin at the first
        // match and the second sentence turns up further down.
        const std::size_t at = text.out.find("\u26a0\ufe0e " + p.header + "\n");
        ASSERT_NE(at, std::string::npos) << p.header << "\n" << text.out;
        EXPECT_NE(text.out.find(p.sentence, at), std::string::npos) << p.sentence << "\n" << text.out;
    }
    // Pins only the end of the summary; the exact number of problems is left to the JSON report
    // below.
    EXPECT_TRUE(text.out.ends_with(" problems in 10 of 10 captures.\n")) << text.out;

    const auto report = runVeltrix({"preflight", "-p", root, "--json"});
    EXPECT_EQ(report.status, 1);
    const std::vector<PreflightProblem> found = problemsIn(report.out, "problems");
    // More than the nine rows above: the table picks out telling examples, while this number
    // catches any extra or lost finding.
    EXPECT_EQ(found.size(), 19u);
    EXPECT_TRUE(problemsIn(report.out, "ignored").empty());
    EXPECT_EQ(json::Value::parse(QByteArray::fromStdString(report.out)).required("set").string(), "defects");

    // Paste the entries into the project: the same problems move to ignored.
    const auto entries = runVeltrix({"preflight", "-p", root, "--ignore-entries"});
    // Printing entries does not excuse the problems, so the status is still 1.
    EXPECT_EQ(entries.status, 1);
    QFile file(QString::fromStdString(projectFile));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // Takes the existing preflight object and replaces just its ignore list, so the project's
    // other preflight settings stay in force. Dropping them would change what is found and blur
    // the comparison.
    QJsonObject preflight = project["preflight"].toObject();
    preflight["ignore"] = QJsonDocument::fromJson(QByteArray::fromStdString(entries.out)).array();
    project["preflight"] = preflight;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(project).toJson());
    // QFile buffers its writes; closing it puts the new project on disk before the next command
    // loads it.
    file.close();

    const auto silenced = runVeltrix({"preflight", "-p", root, "--json"});
    EXPECT_EQ(silenced.status, 0) << silenced.err;
    EXPECT_TRUE(problemsIn(silenced.out, "problems").empty());
    // Equal as lists, order included: all 19 problems moved across, with none lost, added or
    // altered. The exit status falls to 0 because ignored problems do not count.
    EXPECT_EQ(problemsIn(silenced.out, "ignored"), found);
    EXPECT_EQ(runVeltrix({"preflight", "-p", root}).out, "No problems in 10 captures. 19 ignored.\n");
}

}  // namespace
}  // namespace veltrix
