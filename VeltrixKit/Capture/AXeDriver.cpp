#include "VeltrixKit/Capture/AXeDriver.h"

#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Simulator/AXeLocator.h"

#include <charconv>

namespace veltrix {

namespace {

// One digit after the point, whatever the user's locale.
std::string coordinate(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return error == std::errc{} ? std::string(buffer, end) : std::string("0.0");
}

}  // namespace

std::optional<std::string> AXeDriver::locate(const Environment& environment) { return AXeLocator::locate(environment); }

std::vector<AccessibilityElement> AXeDriver::parse(const QByteArray& document) {
    return parseAccessibilityElements(document);
}

std::string AXeDriver::axe() const {
    if (executable_) return *executable_;
    // Looked for every time, so a tool installed meanwhile is found.
    if (auto found = locate(AXeLocator::processEnvironment())) return *found;
    throw VeltrixError::accessibilityReaderMissing();
}

AccessibilitySnapshot AXeDriver::snapshot(const std::string& udid, const Cancellation& cancellation) {
    const ProcessResult result = runner_->checked(axe(), {"describe-ui", "--udid", udid}, {}, cancellation);
    return AccessibilitySnapshot::parse(QByteArray::fromStdString(result.stdout));
}

void AXeDriver::tap(const std::string& udid, QPointF point, const Cancellation& cancellation) {
    runner_->checked(
        axe(), {"touch", "-x", coordinate(point.x()), "-y", coordinate(point.y()), "--down", "--up", "--udid", udid},
        {}, cancellation);
}

void AXeDriver::swipe(const std::string& udid, QPointF from, QPointF to, const Cancellation& cancellation) {
    runner_->checked(axe(),
                     {"swipe", "--start-x", coordinate(from.x()), "--start-y", coordinate(from.y()), "--end-x",
                      coordinate(to.x()), "--end-y", coordinate(to.y()), "--duration", "0.3", "--udid", udid},
                     {}, cancellation);
}

}  // namespace veltrix
