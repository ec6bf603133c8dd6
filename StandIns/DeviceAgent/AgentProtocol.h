#pragma once
// What the device agent inside an app and the stand-in tools agree on: where
// the agent records itself, how its socket is named and how a request and its
// answer are framed. QtCore only, so the tool can use it without widgets.

#include <QByteArray>
#include <QString>

namespace standin::protocol {

// One request line may not grow beyond this; a peer that sends more is
// answered with an error and dropped rather than buffered without end.
inline constexpr qsizetype maxRequestLine = 64 * 1024;
// An answer header line is short; anything longer is not an agent speaking.
inline constexpr qsizetype maxHeaderLine = 4 * 1024;

// The bundle identifier that stands for the home screen in "front".
inline constexpr const char* springboard = "com.apple.springboard";

inline QString stateFile(const QString& deviceDir) { return deviceDir + QStringLiteral("/standin/state.json"); }

inline QString agentsDir(const QString& deviceDir) { return deviceDir + QStringLiteral("/standin/agents"); }

// A bundle identifier becomes a file name, so only the characters bundle
// identifiers may hold pass; everything else (slashes, "..", NUL) is refused.
inline bool isSafeBundleId(const QString& id) {
    if (id.isEmpty() || id.size() > 255 || id.startsWith(u'.')) return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                        u == '-' || u == '_';
        if (!ok) return false;
    }
    return !id.contains(QStringLiteral(".."));
}

// Empty when the bundle identifier cannot be a file name.
inline QString agentRecordFile(const QString& deviceDir, const QString& bundleId) {
    if (!isSafeBundleId(bundleId)) return {};
    return agentsDir(deviceDir) + u'/' + bundleId + QStringLiteral(".json");
}

inline QString socketName(const QString& udid, qint64 pid) {
    return QStringLiteral("standin-%1-%2").arg(udid).arg(pid);
}

}  // namespace standin::protocol
