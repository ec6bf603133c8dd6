/*
 * Turns comparisons and references into the finished texts, colours and switches that the Compare
 * Release sheet shows. It keeps no state: rows and panes are built anew from the comparison passed
 * in, and the pane reuses the row's texts for its preview captions.
 */
#include "VeltrixUI/Exports/ReleaseReviewTexts.h"

#include "VeltrixUI/Support/Formats.h"

namespace veltrix::ui::ReleaseReviewTexts {

std::string changeLabel(ReleaseComparison::Change change) {
    // Without a default case the compiler can warn about a new kind of change. Anything not named
    // above falls through to the last label.
    switch (change) {
    case ReleaseComparison::Change::identical: return "Same image";
    case ReleaseComparison::Change::changed: return "Changed image";
    case ReleaseComparison::Change::added: return "Added screen";
    case ReleaseComparison::Change::removed: return "Removed screen";
    case ReleaseComparison::Change::unavailable: break;
    }
    return "Capture unavailable";
}

std::string referenceTitle(const ReleaseReference& reference, const std::string& locale) {
    return reference.name + " \u00B7 " + reference.set + " \u00B7 " + Formats::dateTime(reference.createdAt, locale);
}

std::optional<std::string> versionLine(const std::optional<CellRecord::App>& app) {
    if (!app) return std::nullopt;
    // Either half may be missing: version 1.2 without a build gives "1.2 (unknown build)".
    return app->version.value_or("Unknown version") + " (" + app->build.value_or("unknown build") + ")";
}

std::string footer(int reviewed, int total) {
    return std::to_string(reviewed) + " of " + std::to_string(total) + " reviewed";
}

Row row(const ReleaseComparison& comparison) {
    const auto& key = comparison.key;
    return {key.frame, key.device + " \u00B7 " + key.locale + " \u00B7 " + std::string(rawValue(key.appearance)),
            changeLabel(comparison.change), comparison.reviewedAt.has_value()};
}

Pane pane(const ReleaseComparison& comparison, bool isLoading) {
    using Change = ReleaseComparison::Change;
    const bool reviewed = comparison.reviewedAt.has_value();
    Pane pane;
    // The last text of a side is filled in even when its image exists; it is meant for the case
    // without one.
    pane.reference = {"Reference", comparison.referenceImage, versionLine(comparison.referenceApp),
                      "Not in this reference"};
    pane.current = {"Current", comparison.currentImage, versionLine(comparison.currentApp),
                    comparison.change == Change::removed ? "Removed from this set" : "No successful capture"};
    // A problem replaces the whole explanation, the change label included.
    if (comparison.problem) {
        pane.explanation = *comparison.problem;
        pane.explanationInk = PaletteColor::statusFailed;
    } else {
        pane.explanation = changeLabel(comparison.change) +
                           ". Inspect the content and layout before marking it reviewed. Same image compares file "
                           "bytes; it is not an automatic approval.";
    }
    pane.status = reviewed ? "Reviewed" : "Needs review";
    pane.statusSymbol = reviewed ? "checkmark.circle.fill" : "circle";
    pane.statusInk = reviewed ? PaletteColor::statusCaptured : PaletteColor::secondary;
    pane.toggle = reviewed ? "Mark Needs Review" : "Mark Reviewed";
    // The toggle sends the opposite of the present state: false for a reviewed row, true for the
    // others. It is off while loading, when the model would ignore it anyway.
    pane.marks = !reviewed;
    pane.toggleEnabled = !isLoading && comparison.canReview();
    // A reference's pictures are numbered files: the title names the capture instead.
    const Row named = row(comparison);
    // Items and captions are added in pairs, so the same index fits both. A removed screen with
    // only a reference image gives one item, its caption ending in "Reference".
    for (const Side* side : {&pane.reference, &pane.current}) {
        if (!side->image) continue;
        pane.quickLookItems.push_back(*side->image);
        pane.quickLookCaptions.push_back(named.frame + " \u00B7 " + named.detail + " \u00B7 " + side->title);
    }
    return pane;
}

}  // namespace veltrix::ui::ReleaseReviewTexts
