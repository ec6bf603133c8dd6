/*
 * Holds notes by step value, so equal steps share one entry, and the current link offer.
 */
#include "VeltrixUI/Recorder/FlowNotes.h"

#include "VeltrixUI/Support/Observed.h"

#include <algorithm>

namespace veltrix::ui {

std::vector<std::string> FlowNotes::notesFor(const FlowStep& step) const {
    for (const Entry& entry : notes_)
        if (entry.step == step) return entry.notes;
    return {};
}

void FlowNotes::note(const FlowStep& step, std::vector<std::string> notes) {
    // Erasing first keeps one entry per step; the signal follows even when nothing changed.
    std::erase_if(notes_, [&](const Entry& entry) { return entry.step == step; });
    if (!notes.empty()) notes_.push_back({step, std::move(notes)});
    emit notesChanged();
}

void FlowNotes::setLinkOffer(std::optional<LinkOffer> offer) {
    assign(this, linkOffer_, std::move(offer), &FlowNotes::linkOfferChanged);
}

}  // namespace veltrix::ui
