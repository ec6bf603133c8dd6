/*
 * Writes a flow step as JSON text and reads steps back from such text. Failures to write or read
 * come back as empty results, not as exceptions.
 */
#include "VeltrixUI/Values/CopiedSteps.h"

#include "VeltrixKit/Core/JsonCoding.h"

namespace veltrix::ui::StepTexts {

std::optional<std::string> copiedText(const FlowStep& step) {
    try {
        return json::write(encode(step), json::WriteOptions{false, true, false, false}).toStdString();
    } catch (const json::EncodingError&) {
        return std::nullopt;
    }
}

std::vector<FlowStep> stepsFromCopied(const std::string& text) {
    json::Value value;
    try {
        value = json::Value::parse(QByteArray::fromStdString(text));
    } catch (const std::exception&) {
        return {};
    }
    // A failed decode as one step is not the end: the same parsed value is then tried as a list.
    try {
        FlowStep step;
        decode(value, step);
        return {std::move(step)};
    } catch (const std::exception&) {}
    try {
        return json::decodeArray<FlowStep>(value);
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<std::vector<FlowStep>> steps(const std::vector<std::string>& items) {
    std::vector<FlowStep> all;
    // Items are read separately, so unreadable ones add nothing: two steps, junk and one step give
    // three.
    for (const std::string& item : items)
        for (FlowStep& step : stepsFromCopied(item)) all.push_back(std::move(step));
    if (all.empty()) return std::nullopt;
    return all;
}

}  // namespace veltrix::ui::StepTexts
