#pragma once
// A scripted accessibility driver and a virtual clock, so flow and capture
// tests run long waits at once and assert every read, tap and swipe.

#include "VeltrixKit/Capture/AccessibilityDriver.h"
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Capture/FlowPlayer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::fixtures {

// A virtual wall clock that only moves when someone sleeps or works.
class VirtualClock : public FlowClock {
public:
    double t = 1000;
    std::vector<double> sleeps;
    double now() const override { return t; }
    void sleep(double seconds, const Cancellation& cancellation) const override {
        cancellation.check();
        auto* self = const_cast<VirtualClock*>(this);
        self->sleeps.push_back(seconds);
        self->t += seconds;
        if (onSleep) onSleep();
    }
    std::function<void()> onSleep;
};

// One node of a describe-ui document.
inline QJsonObject node(const std::string& type, const std::string& label, QRectF frame = {0, 0, 0, 0},
                        const std::string& identifier = {}) {
    QJsonObject object{{"type", QString::fromStdString(type)}, {"AXLabel", QString::fromStdString(label)}};
    if (!identifier.empty()) object["AXUniqueId"] = QString::fromStdString(identifier);
    if (!frame.isNull())
        object["frame"] =
            QJsonObject{{"x", frame.x()}, {"y", frame.y()}, {"width", frame.width()}, {"height", frame.height()}};
    return object;
}

// An app screen 400 × 800 points with the given elements under it; with a
// process id, the reader names the app as the one in front.
inline AccessibilitySnapshot screen(const std::vector<QJsonObject>& children, std::optional<int> pid = std::nullopt) {
    QJsonArray kids;
    for (const auto& child : children) kids.append(child);
    auto app = node("Application", "Mossgate", {0, 0, 400, 800});
    if (pid) app["pid"] = *pid;
    app["children"] = kids;
    return AccessibilitySnapshot::parse(QJsonDocument(QJsonArray{app}).toJson(QJsonDocument::Compact));
}

class ScriptedDriver : public AccessibilityDriver {
public:
    // Reads answer in turn; the last one repeats. A throwing answer is a function.
    std::deque<std::function<AccessibilitySnapshot()>> reads;
    int snapshots = 0;
    std::vector<QPointF> taps;
    std::vector<std::pair<QPointF, QPointF>> swipes;
    VirtualClock* clock = nullptr;
    double readCost = 0;  // seconds each read takes on the clock

    void answer(AccessibilitySnapshot snapshot) {
        reads.push_back([snapshot] { return snapshot; });
    }
    template <class E>
    void fail(E error) {
        reads.push_back([error]() -> AccessibilitySnapshot { throw error; });
    }

    AccessibilitySnapshot snapshot(const std::string&, const Cancellation& cancellation) override {
        cancellation.check();
        ++snapshots;
        if (clock) clock->t += readCost;
        if (reads.empty()) return {};
        auto read = reads.front();
        if (reads.size() > 1) reads.pop_front();
        return read();
    }
    void tap(const std::string&, QPointF point, const Cancellation&) override { taps.push_back(point); }
    void swipe(const std::string&, QPointF from, QPointF to, const Cancellation&) override {
        swipes.emplace_back(from, to);
    }
};

// The first cell of set "store" in en-US on a booted 30 × 60 phone with app 1.2.
inline void phoneCell(Cell& cell, CaptureRunner::DeviceContext& context) {
    cell.setName = "store";
    cell.position = 1;
    cell.locale = "en-US";
    cell.deviceKey = "phone";
    context.key = "phone";
    context.slot.expectedSize = PixelSize{30, 60};
    context.device = SimulatorDevice{"U1", "iPhone 16", "Booted", "iOS 18.2", std::nullopt};
    context.version.version = "1.2";
}

}  // namespace veltrix::fixtures
