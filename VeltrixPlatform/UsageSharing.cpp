/*
 * Keeps the consent and the identifier in the defaults domain named by suite, opening a
 * DefaultsStore in each call that needs one and holding no copy of either value. The two are tied
 * together: set(false) removes the identifier, and analyticsID makes a new one only while the
 * consent reads true.
 */
#include "VeltrixPlatform/UsageSharing.h"

#include "VeltrixKit/Core/DefaultsStore.h"

#include <QUuid>

namespace veltrix {

bool UsageSharing::isOn() const { return DefaultsStore(suite).boolean(consentKey).value_or(false); }

std::optional<std::string> UsageSharing::set(bool on) const {
    DefaultsStore store(suite);
    std::optional<std::string> failure = store.change(std::string(consentKey), on);
    if (!on) store.remove(std::string(analyticsIDKey));
    return failure;
}

std::optional<std::string> UsageSharing::analyticsID() const {
    DefaultsStore store(suite);
    if (!store.isOpen() || !store.boolean(consentKey).value_or(false)) return std::nullopt;
    // A stored text of another form falls through and is overwritten with a fresh identifier.
    if (auto stored = store.string(analyticsIDKey); stored && isUUID(*stored)) return stored;
    std::string fresh = newUUID();
    store.set(std::string(analyticsIDKey), fresh);
    return fresh;
}

bool UsageSharing::isUUID(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The dashes sit between the groups: 8, then 8+1+4 = 13, then 18 and 23, which leaves 12
        // digits up to 36.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

std::string UsageSharing::newUUID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

}  // namespace veltrix
