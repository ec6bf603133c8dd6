/*
 * Turns an outcome's kind and payload into the texts, display time and button state an update
 * interface shows. The per-kind methods switch over the enum, and the static helpers add the idle
 * case, where an empty optional means there is no outcome to show. shouldClearOutcome closes the
 * cycle by deciding whether a clear scheduled earlier may still take effect.
 */
#include "VeltrixPlatform/UpdateCheckOutcome.h"

namespace veltrix {

std::string UpdateCheckOutcome::message() const {
    switch (kind) {
    case Kind::updateAvailable: return "Update available: " + payload + ".";
    case Kind::failed: return "Update check failed: " + payload;
    // The reason is the whole message here, without a prefix, so it has to read as a full
    // sentence.
    case Kind::unavailable: return payload;
    case Kind::checking: return "Checking for updates\u2026";
    case Kind::upToDate: return "You're up to date.";
    case Kind::cancelled: return "Update check cancelled.";
    case Kind::timedOut: return "The update service did not respond. Please try again.";
    }
    return {};
}

std::string UpdateCheckOutcome::shortLabel() const {
    switch (kind) {
    case Kind::updateAvailable: return "Update available";
    case Kind::failed: return "Check failed";
    case Kind::unavailable: return "Unavailable";
    case Kind::checking: return "Checking\u2026";
    case Kind::upToDate: return "Up to date";
    // A cancelled check puts the button back to its idle text.
    case Kind::cancelled: return std::string(idleButtonLabel);
    case Kind::timedOut: return "No response";
    }
    return {};
}

double UpdateCheckOutcome::transientDisplayDuration() const {
    switch (kind) {
    case Kind::updateAvailable:
    case Kind::upToDate: return 4;
    case Kind::failed:
    case Kind::unavailable:
    case Kind::timedOut: return 6;
    case Kind::checking:
    case Kind::cancelled: return 0;
    }
    return 0;
}

std::string UpdateCheckOutcome::checkButtonLabel(const std::optional<UpdateCheckOutcome>& outcome) {
    return outcome ? outcome->shortLabel() : std::string(idleButtonLabel);
}

std::string UpdateCheckOutcome::detailMessage(const std::optional<UpdateCheckOutcome>& displaying,
                                              std::string_view idleFallback) {
    return displaying ? displaying->message() : std::string(idleFallback);
}

bool UpdateCheckOutcome::isCheckButtonDisabled(const std::optional<UpdateCheckOutcome>& outcome,
                                               bool updatesAvailable) {
    // Without updatesAvailable the button is disabled whatever the outcome; with it, only a
    // running check disables the button.
    return !updatesAvailable || (outcome && outcome->kind == Kind::checking);
}

bool UpdateCheckOutcome::shouldClearOutcome(const UpdateCheckOutcome& scheduledFor, std::uint64_t scheduledGeneration,
                                            std::uint64_t currentGeneration,
                                            const std::optional<UpdateCheckOutcome>& currentOutcome) {
    // Equality alone can't tell a repeated result from the earlier one: two checks ending in
    // upToDate compare equal. With generation 3 scheduled and 4 current, the newer result stays.
    return scheduledGeneration == currentGeneration && currentOutcome && *currentOutcome == scheduledFor;
}

}  // namespace veltrix
