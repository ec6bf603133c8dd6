#pragma once
// The one place where a link becomes navigation: the URL's host names the
// screen; the scheme is never compared.

#include "Mossgate/MossgateApp/Garden.h"

#include <optional>
#include <vector>

namespace mossgate {

enum class Tab { today, garden, schedule, journal, shop };
inline constexpr Tab allTabs[] = {Tab::today, Tab::garden, Tab::schedule, Tab::journal, Tab::shop};

struct Navigation {
    Tab tab = Tab::today;
    std::vector<Plant> gardenPath;
    std::vector<JournalEntry> journalPath;
    bool operator==(const Navigation&) const = default;
};

// The host exactly as written in the link (QUrl lower-cases hosts, and the
// routing is case-sensitive), or nothing when the link has no authority.
std::optional<QString> rawHost(const QString& link);

// Applies one link; a link that is not a URL, has no host or names no screen
// changes nothing.
void open(const QString& link, Navigation& navigation);

}  // namespace mossgate
