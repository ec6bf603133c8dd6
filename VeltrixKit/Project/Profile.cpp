#include "VeltrixKit/Project/Profile.h"

namespace veltrix {

void decode(const json::Value& value, Profile& profile) {
    json::decodeOptional(value, "statusBar", profile.statusBar);
    json::decodeOptional(value, "contentSize", profile.contentSize);
    json::decodeOptional(value, "appClock", profile.appClock);
}

json::Node encode(const Profile& profile) {
    json::Node node = json::Node::object();
    json::encodeOptional(node, "statusBar", profile.statusBar);
    json::encodeOptional(node, "contentSize", profile.contentSize);
    json::encodeOptional(node, "appClock", profile.appClock);
    return node;
}

}  // namespace veltrix
