/*
 * Test doubles that let a recorder run with no simulator behind it. The runner turns command lines
 * into changes of a few public flags plus canned results, so what one command sets shows in the
 * next process listing. Screen reads come from a separate callback that knows nothing of those
 * flags, so a test has to keep the two in step itself. That callback has no default and must be
 * set before the first snapshot.
 */
#pragma once
// A simulator played by a script: the tool runner answers the simulator
// commands the recorder sends, the driver hands out scripted screen reads,
// and the clock moves only when something sleeps.

#include "VeltrixKit/Capture/AccessibilityDriver.h"
#include "VeltrixKit/Capture/FlowPlayer.h"
#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace veltrix::testing {

class ManualClock : public FlowClock {
public:
    double now() const override { return time; }
    void sleep(double seconds, const Cancellation& cancellation) const override {
        // Checked before the time moves, so a sleep that is already cancelled leaves the clock
        // where it was.
        cancellation.check();
        time += seconds;
        cancellation.check();
    }
    // Mutable because sleep() is const in the interface yet has to advance the time.
    mutable double time = 1000;
};

class ScriptedRunner : public ProcessRunner {
public:
    std::vector<std::vector<std::string>> calls;
    bool appRunning = false;
    int appPID = 100;
    bool safariRunning = false;
    // Makes the process listing exit with 1, which leaves the recorder without a process id for
    // the app.
    bool listFails = false;
    // What openurl does with a link: true when Safari takes it.
    std::function<bool(const std::string&)> browserTakes = [](const std::string&) { return false; };
    std::optional<std::string> appPath;
    ProcessResult codesign{0, "", ""};
    std::vector<std::string> lastLaunch;  // the launch arguments after the bundle identifier
    std::optional<std::string> lastOpened;

    using ProcessRunner::run;
    ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments, const Environment&,
                      const Cancellation& cancellation) override {
        cancellation.check();
        // Recorded before the answer is chosen, so commands that fail are counted too.
        calls.push_back(arguments);
        if (executable == "/usr/bin/codesign") return codesign;
        // Index 0 holds the tool's name and index 1 its command; a shorter list makes at() throw.
        const std::string& command = arguments.at(1);
        if (command == "spawn") {
            if (listFails) return {1, "", "launchctl failed"};
            std::string list = "PID\tStatus\tLabel\n";
            // With the defaults this row starts with 100, the process id a scripted front app must
            // carry to pass for the app itself.
            if (appRunning) list += std::to_string(appPID) + "\t0\tUIKitApplication:com.example.app[a1b2]\n";
            if (safariRunning) list += "7\t0\tUIKitApplication:com.apple.mobilesafari[c3d4]\n";
            return {0, list, ""};
        }
        if (command == "launch") {
            appRunning = true;
            lastOpened.reset();
            // simctl launch --terminate-running-process <udid> <bundle> <locale arguments…> <step arguments…>
            lastLaunch.assign(arguments.begin() + 5, arguments.end());
        } else if (command == "terminate") {
            // Whatever isn't Safari counts as the app, so a wrong bundle identifier goes unnoticed
            // here.
            if (arguments.at(3) == Simctl::safariBundleID)
                safariRunning = false;
            else
                appRunning = false;
        } else if (command == "openurl") {
            lastOpened = arguments.at(3);
            if (browserTakes(arguments.at(3))) safariRunning = true;
        } else if (command == "get_app_container") {
            if (!appPath) return {2, "", "No such app"};
            return {0, *appPath + "\n", ""};
        } else if (command == "io") {
            // A real PNG goes to the path in the last argument. Successive screenshots are the
            // same white picture, so the screen looks still.
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::white);
            picture.save(QString::fromStdString(arguments.back()), "PNG");
        }
        return {0, "", ""};
    }

    bool launchedWith(const std::string& argument) const {
        return std::find(lastLaunch.begin(), lastLaunch.end(), argument) != lastLaunch.end();
    }
    int count(const std::string& command) const {
        return int(
            std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.size() > 1 && c[1] == command; }));
    }
};

struct Read {
    std::vector<AccessibilityElement> elements;
    std::optional<FrontmostApp> front = std::nullopt;
    bool fails = false;
};

class ScriptedDriver : public AccessibilityDriver {
public:
    std::function<Read()> next;
    std::vector<QPointF> taps;
    int reads = 0;

    AccessibilitySnapshot snapshot(const std::string&, const Cancellation& cancellation) override {
        cancellation.check();
        // Counted before next() runs, so the callback sees 1 on the first read, and a read that
        // fails counts as well.
        ++reads;
        Read read = next();
        if (read.fails) throw std::runtime_error("describe-ui failed");
        // The front app travels only in this raw JSON, apart from the elements. Without one the
        // array stays empty.
        QJsonArray raw;
        if (read.front) {
            QJsonObject app{{"type", "Application"}, {"pid", read.front->pid}};
            if (read.front->name) app["AXLabel"] = QString::fromStdString(*read.front->name);
            raw.append(app);
        }
        return {read.elements, QJsonDocument(raw).toJson(QJsonDocument::Compact)};
    }
    void tap(const std::string&, QPointF point, const Cancellation&) override { taps.push_back(point); }
    void swipe(const std::string&, QPointF, QPointF, const Cancellation&) override {}
};

}  // namespace veltrix::testing
