/*
 * Reads and writes a simulator profile through one table of members, so both directions use the
 * same keys.
 */
#include "VeltrixKit/Project/Profile.h"
#include "VeltrixKit/Core/JsonCoding.h"

namespace veltrix {

namespace {

// A Profile field missing from this tuple is neither read nor written, and so would not reach the
// fingerprint.
constexpr std::tuple members{
    json::OptionalMember{"statusBar", &Profile::statusBar},
    json::OptionalMember{"contentSize", &Profile::contentSize},
    json::OptionalMember{"appClock", &Profile::appClock},
};

}  // namespace

void decode(const json::Value& value, Profile& profile) { json::decodeMembers(value, profile, members); }

json::Node encode(const Profile& profile) { return json::encodeMembers(profile, members); }

}  // namespace veltrix
