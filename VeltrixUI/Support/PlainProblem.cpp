#include "VeltrixUI/Support/PlainProblem.h"

#include "VeltrixKit/Core/FileErrorText.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Support/Bidi.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <system_error>

namespace veltrix::ui {
namespace {

QString trimmedSpaces(QString text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.mid(start, end - start);
}

QString withoutBackticks(QString text) { return text.remove('`'); }

// The text between the first pair of straight double quotes, else all of it.
QString quoted(const QString& detail) {
    const qsizetype open = detail.indexOf('"');
    if (open < 0) return detail;
    const qsizetype close = detail.indexOf('"', open + 1);
    if (close < 0) return detail;
    return detail.mid(open + 1, close - open - 1);
}

// A name the message carries, as it stands in the sentence.
QString name(const QRegularExpressionMatch& match, int group) { return Bidi::isolated(match.captured(group)); }

std::optional<int> index(const QString& digits) {
    bool ok = false;
    const int value = digits.toInt(&ok);
    if (!ok || value == std::numeric_limits<int>::max()) return std::nullopt;
    return value;
}

QString flow(const QString& path, const QString& detail, const QString& fallback) {
    static const QRegularExpression step(R"re(^(.+)\[(\d+)\]\.(\w+)(\.\w+)?$)re");
    const auto match = step.match(path);
    if (match.hasMatch()) {
        if (const auto i = index(match.captured(2))) {
            const QString s = "Step " + QString::number(*i + 1) + " of the " + name(match, 1) + " flow";
            const QString kind = match.captured(3);
            const bool sub = match.hasCaptured(4) && !match.captured(4).isEmpty();
            if (kind == "openURL") return s + " needs a full URL, like https://example.com/plants.";
            if (kind == "wait") return s + " can't wait less than no time.";
            if (kind == "waitFor")
                return sub ? s + " has to give up after more than 0 seconds."
                           : s + " needs something to wait for: add a condition.";
            if (kind == "tap") return s + " needs something to tap: add a condition, with a time to give up after.";
            if (kind == "scrollTo")
                return sub ? s + " has to give up after 1 to 50 swipes." : s + " needs something to scroll to: add a condition.";
            return fallback;
        }
    }
    if (detail.contains("launch step")) return "The " + Bidi::isolated(path) + " flow has to start with a Launch step.";
    return fallback;
}

QString profile(const QStringList& pieces, const QString& detail) {
    const QString last = pieces.isEmpty() ? QString() : pieces.last();
    if (last == "appClock")
        return detail.contains("needs a statusBar time") ? "matching the status bar needs a time like 9:41 there."
                                                         : "the app's clock has to be a time like 9:41 or 2026-01-13T09:41.";
    if (last == "date") return "a date needs a time too.";
    if (last == "statusBar" && detail.contains("must be YYYY-MM-DD"))
        return "the date has to look like 2026-01-13 and the time like 9:41.";
    if (last == "statusBar" && detail.contains("sets nothing")) return "the status bar override sets nothing.";
    return detail;
}

// "too long: …" of a name's message, as the rest of a sentence.
QString tooLong(const QString& detail) {
    static const QRegularExpression most(R"re(at most (\d+) here)re");
    const auto match = most.match(detail);
    return "too long: the names of the files named after it would pass the 255 characters a disk allows" +
           (match.hasMatch() ? " (at most " + match.captured(1) + " here)." : QString("."));
}

std::optional<QString> set(const QString& path, const QString& detail) {
    if (path == "sets") return QString("A project needs at least one set.");
    if (!path.startsWith("sets.")) return std::nullopt;
    const QString rest = path.mid(5);
    const QString q = Bidi::isolated(quoted(detail));

    static const QRegularExpression frame(R"re(^(.+)\.frames\[(\d+)\]\.(name|flow|state)$)re");
    if (const auto match = frame.match(rest); match.hasMatch()) {
        if (const auto i = index(match.captured(2))) {
            const QString s = name(match, 1);
            const QString f = "Frame " + QString::number(*i + 1) + " of " + s;
            const QString field = match.captured(3);
            if (field == "name" && detail.contains("used twice")) return s + " has two frames called " + q + ".";
            if (field == "name")
                return f + " has the name “" + q + "”, which can only use letters, digits, hyphens, underscores and dots.";
            if (field == "flow") return f + " runs the flow " + q + ", which isn't in the project.";
            return f + " restores the capture state " + q + ", which isn't in the project.";
        }
    }
    static const QRegularExpression tooLongFrame(R"re(^(.+)\.frames\[(\d+)\]$)re");
    if (const auto match = tooLongFrame.match(rest); match.hasMatch() && detail.contains("too long"))
        if (const auto i = index(match.captured(2)))
            return "Frame " + QString::number(*i + 1) + " of " + name(match, 1) + " has a name that's " + tooLong(detail);
    static const QRegularExpression field(R"re(^(.+)\.(profile|locales|devices|appearances|frames)$)re");
    if (const auto match = field.match(rest); match.hasMatch()) {
        const QString s = name(match, 1);
        const QString field = match.captured(2);
        const QString noun = field == "locales"       ? "locale"
                             : field == "devices"     ? "device"
                             : field == "appearances" ? "appearance"
                             : field == "frames"      ? "frame"
                                                      : field;
        if (detail == "empty" && field == "appearances") return s + " needs light, dark or both.";
        if (detail == "empty") return s + " needs at least one " + noun + ".";
        if (detail.contains("listed twice")) return s + " lists the " + noun + " " + q + " twice.";
        if (detail.contains("not a language tag")) return "“" + q + "” in " + s + " isn't a locale like en-US.";
        if (field == "profile") return s + " uses the profile " + q + ", which isn't in the project.";
        if (field == "devices") return s + " uses the device " + q + ", which isn't in the project.";
        return std::nullopt;
    }
    static const QRegularExpression framedThere(R"re(^its folder is also where set (.+) is framed with the template (.+)$)re");
    if (const auto match = framedThere.match(detail); match.hasMatch())
        return "The set " + Bidi::isolated(rest) + "'s folder is also where " + name(match, 1) +
               " is framed with the template " + name(match, 2) + ": give one of them another name.";
    static const QRegularExpression sharedFolder(
        R"re(^framed with the template (.+), it shares the folder (.+) with set (.+) framed with (.+)$)re");
    if (const auto match = sharedFolder.match(detail); match.hasMatch())
        return "Framed with the template " + name(match, 1) + ", the set " + Bidi::isolated(rest) +
               " shares the folder " + name(match, 2) + " with " + name(match, 3) + " framed with " + name(match, 4) +
               ": give one of them another name.";
    if (detail.startsWith("the name is too long")) return "The set name “" + Bidi::isolated(rest) + "” is " + tooLong(detail);
    if (detail.contains("other letter case"))
        return "Two sets are called " + Bidi::isolated(rest) + " in different letter case.";
    if (detail.contains("Veltrix's own")) return QString("A set's name can't start with _ or a dot: those folders are Veltrix's own.");
    if (detail.contains("may only use"))
        return "The set name “" + Bidi::isolated(rest) + "” can only use letters, digits, hyphens, underscores and dots.";
    return std::nullopt;
}

std::optional<QString> device(const QString& path, const QString& detail) {
    const QString device = path.mid(QString("devices.").size());
    if (device.endsWith(".expectedSize"))
        return "The device " + Bidi::isolated(device.chopped(QString(".expectedSize").size())) +
               "'s screen size has to be more than 0.";
    if (detail.contains("needs a simulator")) return "The device " + Bidi::isolated(device) + " needs a simulator.";
    if (detail.contains("may only use"))
        return "The device name “" + Bidi::isolated(device) + "” can only use letters, digits, hyphens, underscores and dots.";
    return std::nullopt;
}

QString projectText(const QString& message) {
    if (message == "app.bundleId is empty") return "The project needs the app's bundle ID.";
    const qsizetype colon = message.indexOf(':');
    if (colon <= 0 || colon == message.size() - 1) return message;
    const QString path = trimmedSpaces(message.left(colon));
    const QString detail = trimmedSpaces(message.mid(colon + 1));
    if (path.isEmpty() || detail.isEmpty()) return message;
    if (path.startsWith("flows.")) return flow(path.mid(6), detail, message);
    if (path.startsWith("profiles.")) {
        static const QRegularExpression field(R"re(^(.+?)\.(appClock|statusBar(\.\w+)?)$)re");
        const auto match = field.match(path.mid(9));
        if (!match.hasMatch()) return message;
        return "The " + name(match, 1) + " profile: " + profile(match.captured(2).split('.'), detail);
    }
    if (path.startsWith("sets")) return set(path, detail).value_or(message);
    if (path.startsWith("devices.")) return device(path, detail).value_or(message);
    if (path.startsWith("preflight")) return "Preflight's settings in project.json: " + withoutBackticks(detail) + ".";
    if (path == "schemaVersion") return "This project.json is from another version of Veltrix.";
    if (path == "app.build") return "The app's build has to be a .app inside the project folder, like Build/MyApp.app.";
    if (path == "settle")
        return "Settling needs a time to give up after, at least 1 matching screenshot and a threshold from 0 to 100 %.";
    return message;
}

QString on(const QRegularExpressionMatch& match, int group) {
    return match.hasCaptured(group) && !match.captured(group).isEmpty() ? " on " + name(match, group) : QString();
}

// "subtitleColor" reads "subtitle color".
QString spacedKey(const QString& keyPath) {
    const QString last = keyPath.split('.').last();
    QString out;
    for (qsizetype i = 0; i < last.size(); ++i) {
        const QChar c = last[i];
        if (c.isUpper() && i > 0 && last[i - 1].isLower()) {
            out += ' ';
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

QString templateText(const QString& message) {
    if (message.startsWith("Invalid template:")) {
        QStringList lines = message.split('\n', Qt::SkipEmptyParts);
        lines.removeFirst();
        QStringList out;
        for (QString line : lines) {
            line = line.trimmed();
            if (line.startsWith("- ")) line = line.mid(2);
            out << templateText(line);
        }
        return out.join('\n');
    }
    if (message.startsWith("schemaVersion")) return "This template is from another version of Veltrix.";
    struct Rule {
        const char* pattern;
        QString (*sentence)(const QRegularExpressionMatch&);
    };
    static const Rule rules[] = {
        {R"re(^devices\.(.+?): the set has no device slot named .+$)re",
         [](const auto& m) { return "It has settings for the device " + name(m, 1) + ", which this set doesn't have."; }},
        {R"re(^order(?: \((.+?)\))?: "(.+)" may only use .+$)re",
         [](const auto& m) {
             return "Its listing" + on(m, 1) + " names “" + name(m, 2) +
                    "”, which can only use letters, digits, hyphens, underscores and dots.";
         }},
        {R"re(^order(?: \((.+?)\))?: (.+) is listed twice$)re",
         [](const auto& m) { return "Its listing" + on(m, 1) + " has " + name(m, 2) + " twice."; }},
        {R"re(^(.+?)(?: \((.+?)\))?: shows the capture "(.+)", which the set doesn't have.*$)re",
         [](const auto& m) {
             return name(m, 1) + on(m, 2) + " shows the capture " + name(m, 3) +
                    ", which this set doesn't have. Choose what it shows in its inspector.";
         }},
        {R"re(^panoramas\[\d+\](?: \((.+?)\))?: needs at least two frames$)re",
         [](const auto& m) { return "A panorama" + on(m, 1) + " needs at least two frames."; }},
        {R"re(^panoramas\[\d+\](?: \((.+?)\))?: (.+) is not an output frame$)re",
         [](const auto& m) { return "A panorama" + on(m, 1) + " has " + name(m, 2) + ", which isn't in the listing."; }},
        {R"re(^panoramas\[\d+\](?: \((.+?)\))?: (.+) is in two panoramas$)re",
         [](const auto& m) { return name(m, 2) + " is in two panoramas" + on(m, 1) + "."; }},
        {R"re(^devices\.(.+?)\.frames\.(.+): not an output frame for .+$)re",
         [](const auto& m) {
             return "It has settings for " + name(m, 2) + " on " + name(m, 1) + ", which isn't in that device's listing.";
         }},
        {R"re(^frames\.(.+): not an output frame.*$)re",
         [](const auto& m) { return "It has settings for " + name(m, 1) + ", which isn't in the listing."; }},
        {R"re(^frames\.(.+)\.capture: the set has no frame named (.+)$)re",
         [](const auto& m) { return name(m, 1) + " shows the capture " + name(m, 2) + ", which this set doesn't have."; }},
        {R"re(^frames\.(.+)\.second\.frame: the set has no frame named (.+)$)re",
         [](const auto& m) { return name(m, 1) + "'s second device shows " + name(m, 2) + ", which this set doesn't have."; }},
        {R"re(^canvas\.(.+): must be positive$)re",
         [](const auto& m) { return "Its canvas size for " + name(m, 1) + " has to be more than 0."; }},
        {R"re(^(.+): no device\.pose in the frame or the defaults$)re",
         [](const auto& m) { return name(m, 1) + " has no device pose. Choose one in its inspector."; }},
        {R"re(^no canvas size for (.+?):.*$)re",
         [](const auto& m) {
             return "There's no canvas size for " + name(m, 1) +
                    ". Give the device its App Store size, or the template a canvas for it.";
         }},
    };
    for (const Rule& rule : rules) {
        const QRegularExpression pattern(QString::fromUtf8(rule.pattern));
        if (const auto match = pattern.match(message); match.hasMatch()) return rule.sentence(match);
    }
    if (message.startsWith("no template at")) return "The template's file isn't there any more.";
    static const QRegularExpression style(
        R"re(^(?:defaults|frames\.(.+?)|devices\.(.+?)\.(?:defaults|frames\.(.+?)))\.(.+?): (.+)$)re");
    if (const auto m = style.match(message); m.hasMatch()) {
        QString where = !m.captured(1).isEmpty()   ? name(m, 1)
                        : !m.captured(3).isEmpty() ? name(m, 3) + " on " + name(m, 2)
                        : !m.captured(2).isEmpty() ? "every frame on " + name(m, 2)
                                                   : QString("every frame");
        const qsizetype first = where.startsWith(QChar(0x2068)) ? 1 : 0;
        where[first] = where[first].toUpper();
        return where + "'s " + spacedKey(m.captured(4)) + ": " + withoutBackticks(m.captured(5)) + ".";
    }
    return withoutBackticks(message);
}

}  // namespace

namespace PlainProblem {
std::string text(const std::string& message) { return projectText(QString::fromStdString(message)).toStdString(); }
}  // namespace PlainProblem

namespace PlainTemplateProblem {

std::string text(const std::string& message) { return templateText(QString::fromStdString(message)).toStdString(); }

namespace {
const VeltrixError::InvalidTemplate* invalidTemplate(const std::exception& error) {
    const auto* engine = dynamic_cast<const VeltrixError*>(&error);
    return engine ? engine->as<VeltrixError::InvalidTemplate>() : nullptr;
}
}  // namespace

std::vector<std::string> linesOf(const std::exception& error) {
    std::vector<std::string> lines;
    if (const auto* invalid = invalidTemplate(error))
        for (const std::string& message : invalid->messages) lines.push_back(text(message));
    return lines;
}

std::string textOf(const std::exception& error) {
    if (!invalidTemplate(error)) return plainText(error);
    const std::vector<std::string> lines = linesOf(error);
    if (lines.size() == 1) return lines.front();
    std::string joined;
    for (const std::string& line : lines) {
        if (!joined.empty()) joined += '\n';
        joined += "• " + line;
    }
    return joined;
}

}  // namespace PlainTemplateProblem

std::string plainText(const std::exception& error) {
    if (const auto* engine = dynamic_cast<const VeltrixError*>(&error)) return engine->description();
    if (const auto* plain = dynamic_cast<const PlainMessage*>(&error)) return plain->description();
    if (const auto* sample = dynamic_cast<const SampleProjectError*>(&error)) return sample->description();
    // What could not be done to which file, not the library's "filesystem error: cannot …".
    if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) return fileErrorSentence(*file);
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return system->code().message() + ".";
    return error.what();
}

std::vector<std::string> PlainProblem::ofSet(const std::vector<std::string>& messages, const std::string& set,
                                             std::string_view field) {
    const std::string prefix = field.empty() ? "sets." + set + ":" : "sets." + set + "." + std::string(field);
    std::vector<std::string> lines;
    for (const std::string& message : messages) {
        if (!message.starts_with(prefix)) continue;
        // A set may have dots in its name: "sets.a.devices" begins the
        // messages of a set called "a.devices" too, whose path goes on.
        if (!field.empty()) {
            const char next = message.size() > prefix.size() ? message[prefix.size()] : '\0';
            if (next != ':' && next != '[') continue;
        }
        lines.push_back(PlainProblem::text(message));
    }
    return lines;
}

}  // namespace veltrix::ui
