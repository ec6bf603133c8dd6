/*
 * Turns an outcome into text twice over: label() words it for people and adds the reason of a
 * failure, while code() gives a fixed short name without it. The empty returns cover a value
 * outside the enum.
 */
#include "VeltrixKit/Recording/LinkCheckOutcome.h"

namespace veltrix {

std::string LinkCheckOutcome::label() const {
    switch (kind) {
    case Kind::opens: return "opens this screen";
    case Kind::otherScreen: return "opens another screen";
    case Kind::openedInBrowser: return "opened in Safari";
    case Kind::asksToOpen: return "iOS asked \u201COpen in \u2026?\u201D";
    case Kind::failed: return "couldn't be tried: " + reason;
    }
    return {};
}

std::string LinkCheckOutcome::code() const {
    switch (kind) {
    case Kind::opens: return "opens";
    case Kind::otherScreen: return "otherScreen";
    case Kind::openedInBrowser: return "openedInBrowser";
    case Kind::asksToOpen: return "asksToOpen";
    case Kind::failed: return "failed";
    }
    return {};
}

}  // namespace veltrix
