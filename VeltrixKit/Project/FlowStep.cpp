#include "VeltrixKit/Project/FlowStep.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/Overloaded.h"

#include <cmath>

namespace veltrix {

// Checked here, once, rather than in every file that reads the header.
static_assert(FlowStepKinds::rowsFollowKindsAndPayloads(), "one row a step kind, in the order of Kind and Payload");
static_assert(FlowStepKinds::messageNamesEveryKey(), "the one-key message names every step key in order");

namespace {

// Seconds to one decimal place, without the fraction when it is zero.
std::string secondsText(double seconds, const QLocale& locale) {
    double tenths = std::round(seconds * 10) / 10;
    if (tenths == 0) tenths = 0;  // no "-0"
    const bool whole = std::trunc(tenths) == tenths;
    return locale.toString(tenths, 'f', whole ? 0 : 1).toStdString();
}

}  // namespace

std::string_view key(FlowStep::Kind kind) {
    for (const FlowStep::KindRow& row : FlowStep::kinds)
        if (row.kind == kind) return row.key;
    return {};
}

// Each kind says whether it has a query: this decides whether the setup check
// needs the screen reader, so no kind falls through to an answer.
const ElementQuery* FlowStep::query() const {
    return std::visit(Overloaded{
                          [](const LaunchStep&) -> const ElementQuery* { return nullptr; },
                          [](const OpenURL&) -> const ElementQuery* { return nullptr; },
                          [](const WaitFor& s) -> const ElementQuery* { return &s.query; },
                          [](const Tap& s) -> const ElementQuery* { return &s.query; },
                          [](const Wait&) -> const ElementQuery* { return nullptr; },
                          [](const ScrollTarget& s) -> const ElementQuery* { return &s.query; },
                      },
                      payload);
}

bool FlowStep::readsTheScreen() const { return query() != nullptr; }

std::string FlowStep::summary(const QLocale& locale) const {
    return std::visit(Overloaded{
                          [](const LaunchStep&) -> std::string { return "Launch"; },
                          [](const OpenURL& s) -> std::string { return "Open URL " + s.url; },
                          [](const WaitFor& s) { return "Wait For " + s.query.summary(); },
                          [](const Tap& s) { return "Tap " + s.query.summary(); },
                          [&](const Wait& s) { return "Wait " + secondsText(s.seconds, locale) + " s"; },
                          [](const ScrollTarget& s) {
                              return "Scroll " + std::string(rawValue(s.direction)) + " to " + s.query.summary();
                          },
                      },
                      payload);
}

void decode(const json::Value& value, FlowStep& step) {
    std::optional<FlowStep::Kind> found;
    int count = 0;
    for (const FlowStep::KindRow& row : FlowStep::kinds) {
        if (value.contains(row.key)) {
            ++count;
            found = row.kind;
        }
    }
    if (count != 1) value.fail(json::DecodingError::Kind::DataCorrupted, std::string(FlowStep::needsOneKeyMessage));
    const json::Value payload = value.required(key(*found));
    switch (*found) {
    case FlowStep::Kind::launch: {
        LaunchStep launch;
        decode(payload, launch);
        step.payload = std::move(launch);
        break;
    }
    case FlowStep::Kind::openURL: step.payload = FlowStep::OpenURL{payload.string()}; break;
    case FlowStep::Kind::waitFor: {
        FlowStep::WaitFor waitFor;
        decode(payload, waitFor.query);
        step.payload = std::move(waitFor);
        break;
    }
    case FlowStep::Kind::tap: {
        FlowStep::Tap tap;
        decode(payload, tap.query);
        step.payload = std::move(tap);
        break;
    }
    case FlowStep::Kind::wait: step.payload = FlowStep::Wait{payload.number()}; break;
    case FlowStep::Kind::scrollTo: {
        ScrollTarget target;
        decode(payload, target);
        step.payload = std::move(target);
        break;
    }
    }
}

json::Node encode(const FlowStep& step) {
    json::Node payload = std::visit(Overloaded{
                                        [](const LaunchStep& s) { return encode(s); },
                                        [](const FlowStep::OpenURL& s) { return json::Node(s.url); },
                                        [](const FlowStep::WaitFor& s) { return encode(s.query); },
                                        [](const FlowStep::Tap& s) { return encode(s.query); },
                                        [](const FlowStep::Wait& s) { return json::Node(s.seconds); },
                                        [](const ScrollTarget& s) { return encode(s); },
                                    },
                                    step.payload);
    json::Node node = json::Node::object();
    node.set(std::string(key(step.kind())), std::move(payload));
    return node;
}

}  // namespace veltrix
