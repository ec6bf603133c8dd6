/*
 * Maps a flow step to the words shown for it: fixed titles and symbol names by kind, and argument
 * texts by visiting the step's payload. The detailed text is built on the short one for every kind
 * but launch, which is written afresh from its arguments and environment. No function here keeps
 * state between calls.
 */
#include "VeltrixUI/Editors/StepTexts.h"

#include "VeltrixKit/Core/JsonCoding.h"
#include "VeltrixKit/Core/NumberText.h"
#include "VeltrixKit/Core/Overloaded.h"
#include "VeltrixUI/Editors/LaunchFieldText.h"
#include "VeltrixUI/Support/Formats.h"

namespace veltrix::ui::StepTexts {

namespace {
const std::string separator = " \u00B7 ";

// A row is one line: breaks and tabs in the app's words are written as the
// Launch field writes them, not drawn below the row's baseline.
std::string oneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte is enough for UTF-8: the bytes of a multi-byte character are all above
    // the ASCII range, so none matches a case and they are copied unchanged.
    for (const char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}
}  // namespace

std::string title(FlowStep::Kind kind) {
    // Without a default case, compilers that check enum switches can point out a kind added later;
    // the empty string after the switch is for a value outside the enumerators.
    switch (kind) {
    case FlowStep::Kind::launch: return "Launch";
    case FlowStep::Kind::openURL: return "Open URL";
    case FlowStep::Kind::waitFor: return "Wait For";
    case FlowStep::Kind::tap: return "Tap";
    case FlowStep::Kind::wait: return "Wait";
    case FlowStep::Kind::scrollTo: return "Scroll To";
    }
    return {};
}

std::string symbol(FlowStep::Kind kind) {
    switch (kind) {
    case FlowStep::Kind::launch: return "play";
    case FlowStep::Kind::openURL: return "link";
    case FlowStep::Kind::waitFor: return "eye";
    case FlowStep::Kind::tap: return "hand.tap";
    case FlowStep::Kind::wait: return "hourglass";
    case FlowStep::Kind::scrollTo: return "arrow.up.and.down";
    }
    return {};
}

std::string argument(const FlowStep& step) {
    return oneLine(std::visit(Overloaded{
                                  [](const LaunchStep& launch) {
                                      // Only the names of the environment variables are listed
                                      // here; their values are left out.
                                      std::string text;
                                      // The space goes in only once there is text before it, so
                                      // arguments -a and -b with a variable NAME give "-a -b
                                      // NAME".
                                      const auto add = [&text](const std::string& word) {
                                          if (!text.empty()) text += ' ';
                                          text += word;
                                      };
                                      for (const std::string& argument : launch.arguments) add(argument);
                                      // A map: names in ascending order.
                                      for (const auto& variable : launch.environment) add(variable.first);
                                      return text;
                                  },
                                  [](const FlowStep::OpenURL& open) { return open.url; },
                                  [](const FlowStep::WaitFor& wait) {
                                      return wait.query.summary() + (wait.query.absent ? " to disappear" : "");
                                  },
                                  [](const FlowStep::Tap& tap) { return tap.query.summary(); },
                                  // Always a full stop: the step's own number, not a sentence's.
                                  [](const FlowStep::Wait& wait) { return fixedText(wait.seconds, 1) + " s"; },
                                  [](const ScrollTarget& scroll) {
                                      // Only an upward scroll is marked, so a scroll with no
                                      // direction in its text goes down.
                                      return scroll.query.summary() + (scroll.direction == ScrollDirection::up
                                                                           ? separator + "up"
                                                                           : std::string());
                                  },
                              },
                              step.payload));
}

std::string detailedArgument(const FlowStep& step, const std::string& locale) {
    // Adds the query's time-out to the short argument, written for the locale, unlike the wait
    // step's own seconds, which keep a full stop.
    const auto timed = [&](const ElementQuery& query) {
        return argument(step) + separator + Formats::number(query.timeout, 1, locale) + " s";
    };
    return std::visit(Overloaded{
                          [](const LaunchStep& launch) {
                              std::string text = LaunchFieldText::text(launch.arguments);
                              const std::string environment = LaunchFieldText::text(launch.environment);
                              // The separator joins the two parts only when both are there: -a
                              // with X=1 gives "-a · env: X=1", and no arguments give "env: X=1".
                              if (!environment.empty()) text += (text.empty() ? "" : separator) + "env: " + environment;
                              return text;
                          },
                          [&](const FlowStep::OpenURL&) { return argument(step); },
                          [&](const FlowStep::WaitFor& wait) { return timed(wait.query); },
                          [&](const FlowStep::Tap& tap) { return timed(tap.query); },
                          [&](const FlowStep::Wait&) { return argument(step); },
                          [&](const ScrollTarget& scroll) {
                              std::string text = argument(step);
                              // The usual count goes unsaid; with a default of ten, as the header
                              // has it, 12 swipes add " · 12 swipes".
                              if (scroll.swipes != ScrollTarget::defaultSwipes)
                                  text += separator + std::to_string(scroll.swipes) + " swipes";
                              return text;
                          },
                      },
                      step.payload);
}

}  // namespace veltrix::ui::StepTexts
