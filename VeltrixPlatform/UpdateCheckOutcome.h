/*
 * Holds the state of an update check as a kind plus one text, with a factory for each kind so that
 * a payload is asked for only where it is used. Instance methods derive wording and display time
 * from the kind and payload; the static ones take an optional outcome, where none stands for idle.
 * A caller that clears an outcome after a delay asks shouldClearOutcome first.
 */
#pragma once
// What an update check came to, with the texts and display times an update
// interface shows for it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrix {

struct UpdateCheckOutcome {
    enum class Kind { updateAvailable, failed, unavailable, checking, upToDate, cancelled, timedOut };

    // A default-constructed outcome is a check in progress, so isTerminal() is false for it.
    Kind kind = Kind::checking;
    // The version for updateAvailable, the reason for failed and unavailable.
    std::string payload;

    static UpdateCheckOutcome updateAvailable(std::string version) {
        return {Kind::updateAvailable, std::move(version)};
    }
    static UpdateCheckOutcome failed(std::string reason) { return {Kind::failed, std::move(reason)}; }
    static UpdateCheckOutcome unavailable(std::string reason) { return {Kind::unavailable, std::move(reason)}; }
    static UpdateCheckOutcome checking() { return {Kind::checking, {}}; }
    static UpdateCheckOutcome upToDate() { return {Kind::upToDate, {}}; }
    static UpdateCheckOutcome cancelled() { return {Kind::cancelled, {}}; }
    static UpdateCheckOutcome timedOut() { return {Kind::timedOut, {}}; }

    static constexpr double timeoutSeconds = 60;
    static constexpr std::string_view idleButtonLabel = "Check for Updates";
    static constexpr std::string_view idleDetailMessage = "No update check has run yet.";

    std::string message() const;
    std::string shortLabel() const;
    double transientDisplayDuration() const;  // seconds
    // Cancelled, timed out and unavailable count as finished too.
    bool isTerminal() const { return kind != Kind::checking; }

    static std::string checkButtonLabel(const std::optional<UpdateCheckOutcome>& outcome);
    static std::string detailMessage(const std::optional<UpdateCheckOutcome>& displaying,
                                     std::string_view idleFallback);
    static bool isCheckButtonDisabled(const std::optional<UpdateCheckOutcome>& outcome, bool updatesAvailable);
    // Only when nothing happened since the clearing was scheduled.
    static bool shouldClearOutcome(const UpdateCheckOutcome& scheduledFor, std::uint64_t scheduledGeneration,
                                   std::uint64_t currentGeneration,
                                   const std::optional<UpdateCheckOutcome>& currentOutcome);

    // Compares kind and payload, so updateAvailable("1.2.0") and updateAvailable("1.3.0") are
    // different outcomes to shouldClearOutcome.
    bool operator==(const UpdateCheckOutcome&) const = default;
};

}  // namespace veltrix
