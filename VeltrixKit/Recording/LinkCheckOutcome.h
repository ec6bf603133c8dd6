#pragma once
// What happened when one link (or a plain launch) was tried from a fresh start.

#include <string>

namespace veltrix {

struct LinkCheckOutcome {
    enum class Kind { opens, otherScreen, openedInBrowser, asksToOpen, failed };

    Kind kind = Kind::otherScreen;
    std::string reason{};  // only for failed

    static LinkCheckOutcome opens() { return {Kind::opens}; }
    static LinkCheckOutcome otherScreen() { return {Kind::otherScreen}; }
    static LinkCheckOutcome openedInBrowser() { return {Kind::openedInBrowser}; }
    static LinkCheckOutcome asksToOpen() { return {Kind::asksToOpen}; }
    static LinkCheckOutcome failed(std::string reason) { return {Kind::failed, std::move(reason)}; }

    std::string label() const;
    // The short result code of the link check's report.
    std::string code() const;

    bool operator==(const LinkCheckOutcome&) const = default;
};

}  // namespace veltrix
