#include "VeltrixKit/Capture/AXeDriver.h"
#include "VeltrixKit/Capture/AccessibilitySnapshot.h"
#include "VeltrixKit/Capture/CaptureFailure.h"
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Simulator/AppClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace veltrix {

namespace {

QString filePath(const std::filesystem::path& root, const std::string& relative) {
    return QString::fromStdString((root / relative).string());
}

// Never through a project folder that went: the path would make it anew.
bool makeFolderFor(const std::filesystem::path& projectFolder, const QString& file) {
    std::error_code ignored;
    return std::filesystem::is_directory(projectFolder, ignored) && QDir().mkpath(QFileInfo(file).absolutePath());
}

}  // namespace

FlowPlayer CaptureRunner::player(const Cell& cell, const std::string& udid) const {
    FlowPlayer player(simctl, accessibility, bundle.project.app.bundleID);
    player.linkClaimTimeout = linkClaimTimeout;
    player.log = log;
    player.udid = udid;
    player.note = [log = log, onEvent = onEvent, cell](const std::string& text) {
        log("    " + text);
        onEvent(RunEvent::progress(cell, text));
    };
    return player;
}

std::optional<std::string> CaptureRunner::saveTree(const std::optional<QByteArray>& tree, const Cell& cell) const {
    const std::string relative = CellRecord::treePath(cell.relativePath());
    const QString file = filePath(bundle.outputRoot(), relative);
    const auto unsaved = [&](const std::string& problem) -> std::optional<std::string> {
        log("    ⚠︎ couldn't save the screen's accessibility tree, so preflight can't check its text: " + problem);
        return std::nullopt;
    };
    // Nothing is written, or removed, through a link.
    const PathBelow checked = checkPathBelow(bundle.outputRoot(), relative, LastPiece::linkItself);
    if (!checked) return tree ? unsaved(checked.refusal) : std::nullopt;
    if (!tree) {
        QFile::remove(file);
        return std::nullopt;
    }
    std::string problem;
    if (!makeFolderFor(bundle.root, file)) {
        problem = "The folder for " + file.toStdString() + " couldn't be created.";
    } else {
        try {
            writeAtomically(checked.path, *tree);
            return relative;
        } catch (const RecordFileError& error) {
            problem = error.what();
        }
    }
    QFile::remove(file);
    return unsaved(problem);
}

std::optional<std::string> CaptureRunner::saveFailureScreenshot(const Cell& cell, const std::string& udid,
                                                                const Cancellation& cancellation) const {
    const std::string relative = "_failures/" + cell.relativePath();
    const QString file = filePath(bundle.outputRoot(), relative);
    // The simulator writes where it is told, following any link there.
    if (!pathBelow(bundle.outputRoot(), relative) || !makeFolderFor(bundle.root, file)) return std::nullopt;
    try {
        simctl.screenshot(udid, file.toStdString(), cancellation);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return relative;
}

CaptureRunner::FailureTree CaptureRunner::saveFailureTree(const Cell& cell, const std::string& udid,
                                                          const std::optional<QByteArray>& known,
                                                          const Cancellation& cancellation) const {
    FailureTree answer;
    if (known) {
        answer.raw = *known;
    } else {
        try {
            answer.raw = accessibility->snapshot(udid, cancellation).raw;
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            return answer;
        }
    }
    try {
        answer.elements = AXeDriver::parse(*answer.raw);
        for (std::size_t i = 0; i < answer.elements->size(); ++i) {
            if ((*answer.elements)[i].subrole == "AXSecureTextField") {
                answer.secureField = (*answer.elements)[i];
                answer.secureFieldIndex = int(i);
                break;
            }
        }
    } catch (const std::exception&) {
        // An unreadable tree is still evidence; it just names no elements.
    }
    const std::string relative = "_failures/" + CellRecord::treeName(cell.relativePath());
    const QString file = filePath(bundle.outputRoot(), relative);
    QFile out(file);
    if (pathBelow(bundle.outputRoot(), relative) && makeFolderFor(bundle.root, file) &&
        out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(*answer.raw) == answer.raw->size())
        answer.path = relative;
    return answer;
}

Environment CaptureRunner::launchEnvironment(const LaunchStep& step, const std::optional<ClockPlan>& clock,
                                             const PackageSettings& package, const Cancellation& cancellation) const {
    // The plan names its own library path; the rebuild only puts the file back there.
    if (clock && !std::filesystem::exists(clock->library))
        AppClock::library(simctl.runner(), clockLibraryCache, cancellation);
    Environment environment(step.environment.begin(), step.environment.end());
    for (const auto& [name, value] : package.environment()) environment.emplace(name, value);
    if (!clock) return environment;
    // The record will say the clock was set, so a launch without it is no capture.
    const QDateTime now = QDateTime::currentDateTime();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!clock->start(now, zone)) throw CaptureFailure(clock->noStartSentence());
    return clock->environment(std::move(environment), now, zone);
}

void CaptureRunner::perform(const FlowStep& step, const Cell& cell, const std::string& udid,
                            const std::optional<ClockPlan>& clock, const PackageSettings& package,
                            const Cancellation& cancellation) const {
    player(cell, udid)
        .perform(
            step, cell.locale,
            [&](const LaunchStep& launch) { return launchEnvironment(launch, clock, package, cancellation); },
            cancellation);
}

}  // namespace veltrix
