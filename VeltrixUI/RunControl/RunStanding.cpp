/*
 * Builds a set's standing from its cells: add() is called once per counted cell, tallying its
 * state, gathering distinct out-of-date reasons and merging signed-out cells by simulator.
 * finish() then sorts both lists by text and hands them over. Until then they stay in the order
 * first met, which decides ties in the sort.
 */
#include "VeltrixUI/RunControl/RunStanding.h"

#include <QString>

#include <algorithm>
#include <numeric>

namespace veltrix::ui {

namespace {

// Code-point order of the canonical form: UTF-8 bytes compare as code points.
std::string sortKey(const std::string& text) {
    return QString::fromStdString(text).normalized(QString::NormalizationForm_C).toStdString();
}

template <class T, class Text>
void sortByText(std::vector<T>& items, Text text) {
    // Each key is worked out once, not at every comparison. The sort compares keys alone, so items
    // with equal text keep the order they were added in.
    std::vector<std::pair<std::string, T>> keyed;
    keyed.reserve(items.size());
    for (T& item : items) keyed.emplace_back(sortKey(text(item)), std::move(item));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    items.clear();
    for (auto& [key, item] : keyed) items.push_back(std::move(item));
}

}  // namespace

void RunStanding::Builder::add(const std::string& cellID, const CellState& state) {
    counts_.add(state);
    for (const OutOfDateReason& reason : state.outOfDate)
        if (std::find(reasons_.begin(), reasons_.end(), reason) == reasons_.end()) reasons_.push_back(reason);
    // The counts and reasons above take in every cell; only signed-out cells go on to the
    // simulator list.
    if (state.result != CellState::Status::signedOut) return;

    const std::optional<CellRecord>& record = state.record;
    const SignedOutEvidence* evidence = record && record->signedOut ? &*record->signedOut : nullptr;
    std::string simulator;
    if (evidence)
        simulator = evidence->simulator;
    else if (record && record->simulator)
        simulator = record->simulator->name;
    std::optional<std::string> udid;
    if (record && record->simulator) udid = record->simulator->udid;
    // The UDID keeps two simulators of the same name apart; the name stands in only when the
    // record has no simulator.
    const std::string identity = udid ? *udid : simulator;
    // A cell counts as skipped unless the evidence names it as the finder. Three cells sharing
    // evidence found by the first give count 3 and skipped 2.
    const int skipped = !evidence || evidence->foundBy != cellID ? 1 : 0;

    const auto found = std::find_if(signedOut_.begin(), signedOut_.end(),
                                    [&](const SignOut& entry) { return entry.identity == identity; });
    // Later cells only raise the numbers: the name, device and app name stay those of the first
    // cell met.
    if (found != signedOut_.end()) {
        ++found->count;
        found->skipped += skipped;
        return;
    }
    signedOut_.push_back(SignOut{identity, simulator, udid, record ? record->device : std::string(),
                                 record ? record->app.name : std::nullopt, 1, skipped});
}

// Moves the lists out and resets the counts, so it is called once, after the last add().
RunStanding RunStanding::Builder::finish() {
    RunStanding standing;
    standing.counts = counts_;
    sortByText(signedOut_, [](const SignOut& entry) { return entry.simulator; });
    sortByText(reasons_, [](const OutOfDateReason& reason) { return reason.explanation(); });
    standing.signedOut = std::move(signedOut_);
    standing.reasons = std::move(reasons_);
    counts_ = {};
    return standing;
}

int RunStanding::signedOutCount() const {
    return std::accumulate(signedOut.begin(), signedOut.end(), 0,
                           [](int sum, const SignOut& entry) { return sum + entry.count; });
}

}  // namespace veltrix::ui
