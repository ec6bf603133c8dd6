#pragma once
// The stand-in tools' side of the device agent: finds the agent of the app in
// front on a device and does one request with it. QtCore and QtNetwork only.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace standin {

// One entry of <device>/standin/agents/: an app's agent as it recorded itself.
struct AgentRecord {
    qint64 pid = 0;
    QString socket;
    QString bundleId;
    bool operator==(const AgentRecord&) const = default;
};

// The outcome of one request. When ok is false, error is a whole sentence:
// the agent's own, or what went wrong on the way to it.
struct AgentReply {
    bool ok = false;
    QString error;
    QByteArray payload;
};

class AgentClient {
public:
    // deviceDir: $HOME/Library/Developer/CoreSimulator/Devices/<udid>
    explicit AgentClient(QString deviceDir, int timeoutMs = 10000);

    const QString& deviceDir() const { return deviceDir_; }
    int timeoutMs() const { return timeoutMs_; }

    // The "front" bundle identifier of state.json; empty when unknown.
    QString frontBundleId() const;
    // The live agent of one app: its record, when the file reads and the pid
    // it names still runs. Stale records are ignored, never removed here.
    std::optional<AgentRecord> agent(const QString& bundleId) const;
    // The live agent of the app in front, if an app (not the home screen or
    // the browser) is in front and has an agent.
    std::optional<AgentRecord> frontAgent() const;

    // One request: a line of compact JSON out, a header line and its payload
    // back. Never throws; a dead, silent or foreign peer gives ok false.
    AgentReply request(const AgentRecord& agent, const QJsonObject& request) const;
    // The same, to the app in front.
    AgentReply requestFront(const QJsonObject& request) const;

    // The protocol's operations, sent to the given agent.
    AgentReply ping(const AgentRecord& agent) const;
    AgentReply screenshot(const AgentRecord& agent) const;  // PNG bytes
    AgentReply describe(const AgentRecord& agent) const;    // describe-ui JSON bytes
    AgentReply touch(const AgentRecord& agent, double x, double y, const QString& phase) const;
    AgentReply swipe(const AgentRecord& agent, double startX, double startY, double endX, double endY,
                     double duration) const;
    AgentReply openUrl(const AgentRecord& agent, const QString& url) const;
    AgentReply refresh(const AgentRecord& agent) const;

    // Every live agent recorded on the device, in bundle-identifier order.
    QList<AgentRecord> agents() const;

private:
    QString deviceDir_;
    int timeoutMs_;
};

// Whether a process with this pid exists (a zombie counts as gone).
bool processAlive(qint64 pid);

}  // namespace standin
