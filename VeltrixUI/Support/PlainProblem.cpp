/*
 * Words problems and exceptions for the user. A Problem goes through sentence(), which picks a
 * template by kind and fills it from the problem's arguments by position; a kind without a case
 * falls back to the engine's message. Exceptions go through plainText, which tries the known types
 * in turn, or through PlainTemplateProblem, which lists an invalid template's problems by the same
 * sentences. Failed writes are worded from the system's error number by writeReason, with the
 * technical text kept apart as details. Nothing is kept between calls.
 */
#include "VeltrixUI/Support/PlainProblem.h"

#include "VeltrixKit/Core/FileErrorText.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Support/Bidi.h"

#include <QString>
#include <QStringList>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

namespace veltrix::ui {
namespace {

using Kind = Problem::Kind;

// Takes a copy because remove() edits the string in place.
QString withoutBackticks(QString text) { return text.remove('`'); }

// The problem's argument, as it stands in the sentence.
class Arguments {
public:
    explicit Arguments(const Problem& problem) : problem_(problem) {}

    // An argument that is not there reads as empty, so a problem with too few leaves a gap in its
    // sentence instead of reading past the end.
    QString raw(std::size_t i) const {
        return i < problem_.arguments.size() ? QString::fromStdString(problem_.arguments[i]) : QString();
    }
    // For names shown in a sentence. Comparisons, key paths and emptiness tests use raw(), since
    // the isolated text can begin with an invisible mark, as styleText allows for.
    QString name(std::size_t i) const { return Bidi::isolated(raw(i)); }
    // " on <device>", or nothing for every device.
    QString on(std::size_t i) const { return raw(i).isEmpty() ? QString() : " on " + name(i); }
    // An index from 0 as a count from 1.
    QString ordinal(std::size_t i) const { return QString::number(raw(i).toLongLong() + 1); }

private:
    // Not a copy: the problem has to outlive this object, as it does inside sentence().
    const Problem& problem_;
};

// "subtitleColor" reads "subtitle color".
QString spacedKey(const QString& keyPath) {
    // Only the part after the last dot is shown. split() returns at least one part even for an
    // empty string, so last() has something to return.
    const QString last = keyPath.split('.').last();
    QString out;
    for (qsizetype i = 0; i < last.size(); ++i) {
        const QChar c = last[i];
        // A space goes in only where a capital follows a small letter, and that capital becomes
        // small. A capital after another capital or a digit is kept as it is. The test looks at
        // the original text, not at what was already changed.
        if (c.isUpper() && i > 0 && last[i - 1].isLower()) {
            out += ' ';
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

// The end of a sentence, full stop included; callers put "is" or "that's" before it and add
// nothing after.
QString tooLong(const QString& longest) {
    return "too long: the names of the files named after it would pass the 255 characters a disk allows (at most " +
           longest + " here).";
}

// The singular for a set's list field, as in "needs at least one device". A field without an entry
// comes back unchanged.
QString noun(const QString& field) {
    if (field == "locales") return "locale";
    if (field == "devices") return "device";
    if (field == "appearances") return "appearance";
    if (field == "frames") return "frame";
    return field;
}

// Arguments are the frame, the device, the style's key path and the reason. With no frame, device
// "Tablet", key "title.subtitleColor" and reason "not a colour", it reads "Every frame on Tablet's
// subtitle color: not a colour." With neither frame nor device it starts "Every frame's".
QString styleText(const Arguments& a) {
    QString where = !a.raw(0).isEmpty()   ? a.name(0) + a.on(1)
                    : !a.raw(1).isEmpty() ? "every frame on " + a.name(1)
                                          : QString("every frame");
    // U+2068 is the invisible mark that opens an isolated name. Upper-casing it would change
    // nothing, so the letter after it is taken. A frame's own name gets a capital here too.
    const qsizetype first = where.startsWith(QChar(0x2068)) ? 1 : 0;
    if (first < where.size()) where[first] = where[first].toUpper();
    return where + "'s " + spacedKey(a.raw(2)) + ": " + withoutBackticks(a.raw(3)) + ".";
}

// What each argument means depends on the kind alone, so the positions used here must match the
// order in which the check that reports the kind fills them in.
QString sentence(const Problem& problem) {
    const Arguments a(problem);
    const QString message = QString::fromStdString(problem.message);
    // These openings are built for every problem, whatever its kind. That does no harm, since
    // missing arguments read as empty and a missing index as 1. Steps and frames are counted from
    // 0 in the arguments: "2" gives "Step 3".
    const QString step = "Step " + a.ordinal(1) + " of the " + a.name(0) + " flow";
    const QString profile = "The " + a.name(0) + " profile: ";
    const QString frame = "Frame " + a.ordinal(1) + " of " + a.name(0);
    // Starts at its verb so that it can follow either a quoted name or ", which".
    const QString characters = "can only use letters, digits, hyphens, underscores and dots.";
    switch (problem.kind) {
    // Backticks are dropped from the message here and after the switch; the three kinds below
    // return theirs untouched.
    case Kind::other: return withoutBackticks(message);
    // Said in the file's own words.
    case Kind::schemaUnsupported:
    case Kind::statePathOutside:
    case Kind::launchArgument: return message;
    case Kind::bundleIDMissing: return "The project needs the app's bundle ID.";
    case Kind::appBuildOutside:
        return "The app's build has to be a .app inside the project folder, like Build/MyApp.app.";
    case Kind::deviceNameCharacters: return "The device name “" + a.name(0) + "” " + characters;
    case Kind::deviceNameTooLong: return "The device name “" + a.name(0) + "” is " + tooLong(a.raw(1));
    case Kind::deviceNeedsSimulator: return "The device " + a.name(0) + " needs a simulator.";
    case Kind::deviceSizeNotPositive: return "The device " + a.name(0) + "'s screen size has to be more than 0.";
    case Kind::appClockUnreadable: return profile + "the app's clock has to be a time like 9:41 or 2026-01-13T09:41.";
    case Kind::appClockNeedsStatusBarTime: return profile + "matching the status bar needs a time like 9:41 there.";
    // Argument 2 ends the line just as it comes; no full stop is added here.
    case Kind::statusBarValue: return profile + a.raw(2);
    case Kind::statusBarDateNeedsTime: return profile + "a date needs a time too.";
    case Kind::statusBarDateUnreadable: return profile + "the date has to look like 2026-01-13 and the time like 9:41.";
    case Kind::statusBarSetsNothing: return profile + "the status bar override sets nothing.";
    case Kind::flowNoLaunch: return "The " + a.name(0) + " flow has to start with a Launch step.";
    case Kind::stepURL: return step + " needs a full URL, like https://example.com/plants.";
    case Kind::stepWaitForQuery: return step + " needs something to wait for: add a condition.";
    case Kind::stepWaitForTimeout: return step + " has to give up after more than 0 seconds.";
    case Kind::stepTapQuery: return step + " needs something to tap: add a condition, with a time to give up after.";
    case Kind::stepWaitNegative: return step + " can't wait less than no time.";
    case Kind::stepScrollToQuery: return step + " needs something to scroll to: add a condition.";
    case Kind::stepScrollToSwipes: return step + " has to give up after 1 to 50 swipes.";
    case Kind::settle:
        return "Settling needs a time to give up after, at least 1 matching screenshot and a threshold from 0 to 100 "
               "%.";
    case Kind::preflightSetting: return "Preflight's settings in project.json: " + withoutBackticks(a.raw(0)) + ".";
    case Kind::noSets: return "A project needs at least one set.";
    case Kind::setNameCase: return "Two sets are called " + a.name(0) + " in different letter case.";
    case Kind::setNameCharacters: return "The set name “" + a.name(0) + "” " + characters;
    case Kind::setNameReserved: return "A set's name can't start with _ or a dot: those folders are Veltrix's own.";
    case Kind::setNameTooLong: return "The set name “" + a.name(0) + "” is " + tooLong(a.raw(1));
    case Kind::setProfileMissing: return a.name(0) + " uses the profile " + a.name(1) + ", which isn't in the project.";
    case Kind::setListEmpty:
        // Appearances are a choice of two, so they get their own wording; other fields go through
        // noun(), and "devices" gives "needs at least one device."
        if (a.raw(1) == "appearances") return a.name(0) + " needs light, dark or both.";
        return a.name(0) + " needs at least one " + noun(a.raw(1)) + ".";
    case Kind::setListRepeat: return a.name(0) + " lists the " + noun(a.raw(1)) + " " + a.name(2) + " twice.";
    case Kind::setLocaleNotTag: return "“" + a.name(1) + "” in " + a.name(0) + " isn't a locale like en-US.";
    case Kind::setDeviceMissing: return a.name(0) + " uses the device " + a.name(1) + ", which isn't in the project.";
    case Kind::frameNameCharacters: return frame + " has the name “" + a.name(2) + "”, which " + characters;
    case Kind::frameNameTwice: return a.name(0) + " has two frames called " + a.name(2) + ".";
    case Kind::frameNameTooLong: return frame + " has a name that's " + tooLong(a.raw(3));
    case Kind::frameFlowMissing: return frame + " runs the flow " + a.name(2) + ", which isn't in the project.";
    case Kind::frameStateMissing:
        return frame + " restores the capture state " + a.name(2) + ", which isn't in the project.";
    case Kind::setFolderIsFramed:
        return "The set " + a.name(0) + "'s folder is also where " + a.name(1) + " is framed with the template " +
               a.name(2) + ": give one of them another name.";
    // Arguments in order: the set, its template, the shared folder, the other set and the other
    // set's template.
    case Kind::setFolderShared:
        return "Framed with the template " + a.name(1) + ", the set " + a.name(0) + " shares the folder " + a.name(2) +
               " with " + a.name(3) + " framed with " + a.name(4) + ": give one of them another name.";
    case Kind::setFolderInProjectFolder:
        return "The set " + a.name(0) + "'s captures would go into the project's " + a.raw(1) +
               " folder: give the set or the output folder another name.";
    case Kind::templateSchemaUnsupported: return "This template is from another version of Veltrix.";
    case Kind::templateDeviceNotInSet:
        return "It has settings for the device " + a.name(0) + ", which this set doesn't have.";
    case Kind::orderNameCharacters: return "Its listing" + a.on(0) + " names “" + a.name(1) + "”, which " + characters;
    case Kind::orderRepeat: return "Its listing" + a.on(0) + " has " + a.name(1) + " twice.";
    case Kind::showsMissingCapture:
        return a.name(0) + a.on(1) + " shows the capture " + a.name(2) +
               ", which this set doesn't have. Choose what it shows in its inspector.";
    // In the panorama kinds and deviceFrameNotOutput the device is argument 0 and the frame
    // argument 1. In showsMissingCapture above it is the other way round. An empty device drops
    // the "on" part.
    case Kind::panoramaTooFew: return "A panorama" + a.on(0) + " needs at least two frames.";
    case Kind::panoramaNotOutput: return "A panorama" + a.on(0) + " has " + a.name(1) + ", which isn't in the listing.";
    case Kind::panoramaTwice: return a.name(1) + " is in two panoramas" + a.on(0) + ".";
    case Kind::deviceFrameNotOutput:
        return "It has settings for " + a.name(1) + " on " + a.name(0) + ", which isn't in that device's listing.";
    case Kind::frameNotOutput: return "It has settings for " + a.name(0) + ", which isn't in the listing.";
    case Kind::captureMissing: return a.name(0) + " shows the capture " + a.name(1) + ", which this set doesn't have.";
    case Kind::secondCaptureMissing:
        return a.name(0) + "'s second device shows " + a.name(1) + ", which this set doesn't have.";
    case Kind::canvasNotPositive: return "Its canvas size for " + a.name(0) + " has to be more than 0.";
    case Kind::styleValue: return styleText(a);
    case Kind::templateMissing: return "The template's file isn't there any more.";
    case Kind::poseMissing: return a.name(0) + " has no device pose. Choose one in its inspector.";
    case Kind::canvasSizeMissing:
        return "There's no canvas size for " + a.name(0) +
               ". Give the device its App Store size, or the template a canvas for it.";
    }
    // A kind added to the engine shows its own message, without backticks, until it gets a case
    // above.
    return withoutBackticks(message);
}

}  // namespace

namespace PlainProblem {

std::string text(const Problem& problem) { return sentence(problem).toStdString(); }

std::vector<std::string> texts(const std::vector<Problem>& problems) {
    std::vector<std::string> lines;
    lines.reserve(problems.size());
    for (const Problem& problem : problems) lines.push_back(text(problem));
    return lines;
}

std::string failureText(const std::vector<Problem>& problems, const std::string& error) {
    // The problems win and the error's text is then ignored; without any, the text is made into
    // problems so that it takes the same path. Before "::" only namespaces and types are looked
    // up, so the function text() does not hide the namespace text.
    return text::joined(texts(problems.empty() ? problemsOf({error}) : problems), "\n");
}

// For the set "Main" and the field "devices", a problem at "sets.Main.devices[2]" leaves
// ".devices[2]" after the prefix and "[2]" after the field, which matches.
bool isAbout(const Problem& problem, const std::string& set, std::string_view field) {
    // Every problem located in a set names that set first.
    if (problem.arguments.empty() || problem.arguments.front() != set) return false;
    // The prefix alone would not tell sets apart, as their names may hold dots: "sets.A.devices"
    // could be the devices of "A" or the set "A.devices" as a whole. The first argument, tested
    // above, settles it.
    const std::string prefix = "sets." + set;
    if (!problem.at.starts_with(prefix)) return false;
    std::string_view rest = std::string_view(problem.at).substr(prefix.size());
    // The set as a whole means a location that ends with the set's name; problems in its fields do
    // not count.
    if (field.empty()) return rest.empty();
    if (!rest.starts_with('.') || !rest.substr(1).starts_with(field)) return false;
    rest.remove_prefix(1 + field.size());
    // The field's name has to end here or go on with an index, so a longer name that merely begins
    // with it does not match. Anything deeper inside an indexed entry still counts as that field.
    return rest.empty() || rest.front() == '[';
}

}  // namespace PlainProblem

namespace PlainTemplateProblem {

namespace {
// Null for any other error, including the engine's other kinds. Use the result only while the
// error lives.
const VeltrixError::InvalidTemplate* invalidTemplate(const std::exception& error) {
    const auto* engine = dynamic_cast<const VeltrixError*>(&error);
    return engine ? engine->as<VeltrixError::InvalidTemplate>() : nullptr;
}
}  // namespace

std::vector<std::string> linesOf(const std::exception& error) {
    if (const auto* invalid = invalidTemplate(error)) return PlainProblem::texts(invalid->found());
    return {};
}

// One problem stands alone without a bullet; two become "• first" and "• second" on lines of their
// own.
std::string textOf(const std::exception& error) {
    if (!invalidTemplate(error)) return plainText(error);
    const std::vector<std::string> lines = linesOf(error);
    if (lines.size() == 1) return lines.front();
    return text::joined(lines, "\n", [](const std::string& line) { return "• " + line; });
}

}  // namespace PlainTemplateProblem

std::string plainText(const std::exception& error) {
    // The types that carry a finished sentence come first, and their description() is taken
    // instead of what(). Among the library's, filesystem_error has to be tested before
    // system_error, its base class, or the sentence about the file would never be reached.
    if (const auto* engine = dynamic_cast<const VeltrixError*>(&error)) return engine->description();
    if (const auto* plain = dynamic_cast<const PlainMessage*>(&error)) return plain->description();
    if (const auto* sample = dynamic_cast<const SampleProjectError*>(&error)) return sample->description();
    // What could not be done to which file, not the library's "filesystem error: cannot …".
    if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&error))
        return fileErrorSentence(*file);
    // The code's message alone, because what() may put the thrower's own text in front of it.
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return system->code().message() + ".";
    return error.what();
}

// The code must be an errno value; callers check its category first. The folder is looked at only
// for the two "not there" codes, and as it is now, not as it was when the write failed.
std::string writeReason(int code, const std::filesystem::path& folder, const std::string& that,
                        const std::string& fallback) {
    switch (code) {
    case EACCES:
    case EPERM: return "Veltrix isn't allowed to write in " + that + ".";
    case EROFS: return "The disk can only be read.";
    case ENOSPC:
    case EDQUOT: return "The disk is full.";
    case EFBIG: return "The file would be larger than this system allows.";
    case ENOENT:
    case ENOTDIR: {
        // With an error_code the test does not throw. A folder that cannot be examined counts as
        // not there.
        std::error_code ignored;
        return std::filesystem::is_directory(folder, ignored) ? "No file can be made in " + that + "."
                                                              : std::string("The folder isn't there any more.");
    }
    // The full stop is added here, so the fallback has to come without one.
    default: return fallback + ".";
    }
}

namespace {
// The system's reason a file error carries, when it has one.
std::optional<std::error_code> systemReason(const std::exception& error) {
    // Stays 0, meaning no error, when the exception is neither type; the test below then returns
    // nothing.
    std::error_code code;
    if (const auto* record = dynamic_cast<const RecordFileError*>(&error))
        code = record->code();
    else if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        code = system->code();
    // Only these two categories number their errors as errno does. A stream failure is a
    // system_error too, but its code 1 belongs to the iostream category and would be taken for
    // EPERM on Linux.
    if (!code || (code.category() != std::generic_category() && code.category() != std::system_category()))
        return std::nullopt;
    return code;
}
}  // namespace

// With "The project" and a full disk the sentence is "The project couldn't be saved. The disk is
// full." Without a system reason, plainText says it all and the details stay empty.
FailedSave failedSave(const std::string& what, const std::exception& error, const std::filesystem::path& folder) {
    const auto code = systemReason(error);
    if (!code) return {plainText(error), {}};
    std::string fallback = code->message();
    // The fallback becomes a sentence of its own, so it needs a capital. toupper is undefined for
    // negative values, which a plain char can hold, hence the cast to unsigned char.
    if (!fallback.empty()) fallback[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(fallback[0])));
    // A filesystem_error has its paths worded by fileErrorSentence; other errors give their
    // what().
    const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&error);
    return {what + " couldn't be saved. " + writeReason(code->value(), folder, "its folder", fallback),
            file ? fileErrorSentence(*file) : std::string(error.what())};
}

// Unlike failedSave, this keeps its own opening for every error and does not turn to plainText.
FailedSave failedRunFile(const std::system_error& error, const std::filesystem::path& folder) {
    std::string fallback = error.code().message();
    if (!fallback.empty()) fallback[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(fallback[0])));
    // For a foreign category the number means nothing to writeReason, so the code's own message is
    // said instead, with the full stop added here.
    const bool system =
        error.code().category() == std::generic_category() || error.code().category() == std::system_category();
    return {"The run couldn't use the capture folder. " +
                (system ? writeReason(error.code().value(), folder, "the capture folder", fallback) : fallback + "."),
            error.what()};
}

// Keeps the order of the problems and any repeats; the result is empty when none is about the
// field.
std::vector<std::string> PlainProblem::ofSet(const std::vector<Problem>& problems, const std::string& set,
                                             std::string_view field) {
    std::vector<std::string> lines;
    for (const Problem& problem : problems)
        if (isAbout(problem, set, field)) lines.push_back(text(problem));
    return lines;
}

}  // namespace veltrix::ui
