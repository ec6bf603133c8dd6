#pragma once
// The accessibility driver that runs the AXe tool, one child process per command.

#include "VeltrixKit/Capture/AccessibilityDriver.h"
#include "VeltrixKit/Simulator/ProcessRunner.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

class AXeDriver : public AccessibilityDriver {
public:
    // Without an executable the tool is looked for before every command.
    AXeDriver(std::optional<std::string> executable, std::shared_ptr<ProcessRunner> runner)
        : executable_(std::move(executable)), runner_(std::move(runner)) {}

    static std::optional<std::string> locate(const Environment& environment);
    static std::vector<AccessibilityElement> parse(const QByteArray& document);

    AccessibilitySnapshot snapshot(const std::string& udid, const Cancellation& cancellation = {}) override;
    void tap(const std::string& udid, QPointF point, const Cancellation& cancellation = {}) override;
    void swipe(const std::string& udid, QPointF from, QPointF to, const Cancellation& cancellation = {}) override;

    const std::optional<std::string>& executable() const { return executable_; }

private:
    std::string axe() const;

    std::optional<std::string> executable_;
    std::shared_ptr<ProcessRunner> runner_;
};

}  // namespace veltrix
