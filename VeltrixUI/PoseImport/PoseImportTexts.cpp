/*
 * Builds the import sheet's wording from counts, names, destinations and candidates, and converts
 * corner coordinates to and from text. The functions keep no state: the same arguments give the
 * same sentence. corner() and readCorner() belong together, as both work without group separators
 * and in the locale passed, so what one writes the other can read.
 */
#include "VeltrixUI/PoseImport/PoseImportTexts.h"

#include "VeltrixKit/Core/Text.h"

#include <cmath>

namespace veltrix::ui::PoseImportTexts {

namespace {
// `one` is the whole phrase, while `many` follows the number and brings its own leading space: 1
// gives "1 Pose", 3 gives "3 Poses" and 0 gives "0 Poses".
std::string counted(std::size_t count, const std::string& one, const std::string& many) {
    return count == 1 ? one : std::to_string(count) + many;
}
std::string quoted(const std::string& name) { return "\u201C" + name + "\u201D"; }
}  // namespace

std::string scanning(const std::vector<std::filesystem::path>& sources) {
    std::string what;
    if (sources.size() == 1) {
        const auto& only = sources.front();
        // For a folder given with a closing slash filename() is empty, so the name comes from the
        // part before it.
        what = (only.has_filename() ? only.filename() : only.parent_path().filename()).string();
    } else {
        what = std::to_string(sources.size()) + " items";
    }
    return "Looking for poses in " + what + "\u2026";
}

std::string posesHeader(std::size_t rows) { return counted(rows, "1 Pose", " Poses"); }
std::string notImported(std::size_t skipped) { return counted(skipped, "1 Not Imported", " Not Imported"); }
std::string importButton(std::size_t chosen) { return "Import " + counted(chosen, "1 Pose", " Poses"); }

std::string destinationName(PoseDestination destination) {
    return destination == PoseDestination::library ? "My Library" : "This Project";
}

std::string destinationFooter(PoseDestination destination) {
    return destination == PoseDestination::library
               ? "Every project on this Mac can use them. A template that uses one gets its own copy when it's saved."
               : "Only this project can use them.";
}

std::string replaceTitle(const std::vector<std::string>& names) {
    return "Replace " + (names.size() == 1 ? quoted(names.front()) : std::to_string(names.size()) + " Poses") + "?";
}

std::string replaceMessage(const std::vector<std::string>& names, PoseDestination destination) {
    const bool one = names.size() == 1;
    return std::string(destination == PoseDestination::library ? "Your library" : "The project") + " already has " +
           (one ? "a pose" : "poses") + " called " + text::joined(names, ", ") + ". " +
           (one ? "The one there now goes" : "The ones there now go") + " to the Trash.";
}

std::string resultTitle(const PoseImportFlow::Question& question) {
    if (std::holds_alternative<PoseImportFlow::Failed>(question)) return "Couldn't Import the Pose";
    const auto& done = std::get<PoseImportFlow::Done>(question);
    // Only a single pose is named; any other count, zero included, is shown as a number.
    if (done.names.size() == 1) return "Imported " + quoted(done.names.front());
    return "Imported " + std::to_string(done.names.size()) + " Poses";
}

std::string resultMessage(const PoseImportFlow::Question& question) {
    if (const auto* failed = std::get_if<PoseImportFlow::Failed>(&question)) return failed->message;
    const auto& done = std::get<PoseImportFlow::Done>(question);
    const bool one = done.names.size() == 1;
    return std::string(one ? "It's" : "They're") + " in " +
           (done.destination == PoseDestination::library ? "My Library, for every project" : "the project's poses") +
           ". Choose " + (one ? "it" : "one") + " in a template frame's Device \u203A Pose.";
}

std::string summary(const PoseCandidate& candidate) {
    std::vector<std::string> parts{candidate.label};
    // A bundle is labelled just "pose", even if it has a detection. Without a detection, any other
    // kind shows its label alone.
    if (candidate.kind == PoseCandidate::Kind::bundle) {
        parts.push_back("pose");
    } else if (candidate.detection) {
        const QSizeF size = candidate.detection->screenSize();
        // Rounded to whole pixels for reading only: 1179.6 is shown as 1180, and the corners keep
        // their fractions.
        parts.push_back("screen " + std::to_string(std::lround(size.width())) + " \u00D7 " +
                        std::to_string(std::lround(size.height())));
        if (candidate.detection->hasOverlay) parts.push_back("island or camera over the screen");
    }
    return text::joined(parts, " \u00B7 ");
}

std::string replaceNote(PoseDestination destination) {
    return "Replaces the one in " +
           std::string(destination == PoseDestination::library ? "My Library" : "the project") + ".";
}

std::string takesPlaceNote(PoseDestination destination, PoseLibrary::Source of) {
    const std::string one = of == PoseLibrary::Source::library ? "the one in My Library" : "the built-in one";
    // A project's own pose comes before the library's, so a library import reaches just the
    // projects that have none of that name.
    const std::string where =
        destination == PoseDestination::library ? "every project without its own" : "this project";
    return "Takes the place of " + one + " for " + where + ".";
}

std::string checkLabel(bool confident) { return confident ? "Picture and Corners" : "What Veltrix Found"; }

std::string cornerLabel(std::size_t corner) {
    static const char* labels[] = {"Top left", "Top right", "Bottom right", "Bottom left"};
    // The index follows the order of the corners, clockwise from the top left; past the fourth the
    // label is empty.
    return corner < 4 ? labels[corner] : "";
}

QString corner(double value, const QLocale& locale) {
    // The options are set on a copy, as the caller's locale is const.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Two digits at most: 120.456 becomes 12045.6, rounds to 12046 and gives 120.46. A small
    // negative such as -0.004 rounds to minus zero, which the next line turns into plain zero.
    double shown = std::round(value * 100) / 100;
    if (shown == 0) shown = 0;  // never "-0"
    // The shortest form drops trailing zeros, so 1179.0 is written "1179".
    return plain.toString(shown, 'f', QLocale::FloatingPointShortest);
}

std::optional<double> readCorner(const QString& text, const QLocale& locale) {
    QLocale plain = locale;
    // With English separators "1,179" is refused rather than read as 1179, in keeping with what
    // corner() writes.
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = plain.toDouble(text.trimmed(), &ok);
    // A parsed infinity or NaN is turned away too, so no such value can become a coordinate.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace veltrix::ui::PoseImportTexts
