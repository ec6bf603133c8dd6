#include "VeltrixKit/Capture/SettledScreenCheck.h"

#include "VeltrixKit/Project/VeltrixError.h"

namespace veltrix {

namespace {

bool otherPid(const std::optional<FrontmostApp>& front, std::optional<std::int32_t> pid) {
    return front && pid && front->pid != *pid;
}

bool readerMissing(const VeltrixError& error) {
    return std::holds_alternative<VeltrixError::AccessibilityReaderMissing>(error.value());
}

}  // namespace

std::optional<AccessibilitySnapshot> SettledScreenCheck::read(const std::string& udid, std::optional<std::int32_t> pid,
                                                              const Cancellation& cancellation) const {
    std::optional<AccessibilitySnapshot> candidate;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) cancellation.sleep(rereadPause);
        std::optional<AccessibilitySnapshot> snapshot;
        try {
            snapshot = driver.snapshot(udid, cancellation);
        } catch (const VeltrixError& error) {
            if (readerMissing(error)) return std::nullopt;
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception&) {
            // An unreadable screen keeps the candidate as it was.
        }
        cancellation.check();
        if (!snapshot) continue;
        if (snapshot->elements.size() >= 2) return snapshot;
        const std::optional<FrontmostApp> front = snapshot->frontmostApp();
        if (otherPid(front, pid)) return snapshot;  // so the check can name the other app
        if (front) candidate = std::move(snapshot);
    }
    return candidate;
}

SettledScreen SettledScreenCheck::check(const std::string& udid, const std::string& bundleID,
                                        const std::vector<FlowStep>& steps, const Cancellation& cancellation) const {
    const std::optional<std::int32_t> pid = simctl.runningPID(udid, bundleID, cancellation);
    const std::optional<AccessibilitySnapshot> snapshot = read(udid, pid, cancellation);
    if (!snapshot) {
        log(uncheckedLine);
        return {false, std::nullopt};
    }
    const std::optional<FrontmostApp> front = snapshot->frontmostApp();
    if (otherPid(front, pid)) throw AnotherAppInFront(front->name);
    const bool full = snapshot->elements.size() >= 2;
    std::optional<QByteArray> tree = full ? std::optional(snapshot->raw) : std::nullopt;
    if (!showsSignIn(snapshot->elements)) return {full, tree};
    if (asksFor(steps, snapshot->elements)) return {false, tree};
    throw SignInScreen(snapshot->raw);
}

bool asksFor(const std::vector<FlowStep>& steps, const std::vector<AccessibilityElement>& elements) {
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step->kind() == FlowStep::Kind::wait) continue;
        if (step->kind() != FlowStep::Kind::waitFor) break;
        const ElementQuery& query = std::get<FlowStep::WaitFor>(step->payload).query;
        if (query.absent) continue;
        for (const AccessibilityElement& element : elements)
            if (query.matches(element)) return true;
    }
    return false;
}

}  // namespace veltrix
