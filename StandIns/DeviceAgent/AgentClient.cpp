#include "StandIns/DeviceAgent/AgentClient.h"

#include "StandIns/DeviceAgent/AgentProtocol.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace standin {

namespace {

std::optional<QJsonObject> readObject(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Records and state are small; a huge file is not one of ours.
    const QByteArray bytes = file.read(1024 * 1024);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

AgentReply failure(QString sentence) {
    AgentReply reply;
    reply.error = std::move(sentence);
    return reply;
}

// The abstract namespace has no file permissions, so anyone on the machine
// could bind a name first. Only the recorded process, run by this user, is
// the agent.
bool peerIsAgent(const QLocalSocket& socket, qint64 pid) {
    ucred cred{};
    socklen_t len = sizeof cred;
    const int fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == getuid() && cred.pid == pid;
}

}  // namespace

bool processAlive(qint64 pid) {
    if (pid <= 0) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    // A zombie still answers kill(); its state letter in /proc says it is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size()) return true;
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X';
}

AgentClient::AgentClient(QString deviceDir, int timeoutMs) : deviceDir_(std::move(deviceDir)), timeoutMs_(timeoutMs) {}

QString AgentClient::frontBundleId() const {
    const auto state = readObject(protocol::stateFile(deviceDir_));
    if (!state) return {};
    return state->value(QStringLiteral("front")).toString();
}

std::optional<AgentRecord> AgentClient::agent(const QString& bundleId) const {
    const QString path = protocol::agentRecordFile(deviceDir_, bundleId);
    if (path.isEmpty()) return std::nullopt;
    const auto object = readObject(path);
    if (!object) return std::nullopt;
    const QJsonValue pid = object->value(QStringLiteral("pid"));
    const QJsonValue socket = object->value(QStringLiteral("socket"));
    if (!pid.isDouble() || !socket.isString() || socket.toString().isEmpty()) return std::nullopt;
    AgentRecord record;
    record.pid = static_cast<qint64>(pid.toDouble());
    record.socket = socket.toString();
    record.bundleId = object->value(QStringLiteral("bundleId")).toString(bundleId);
    if (record.bundleId != bundleId || static_cast<double>(record.pid) != pid.toDouble() || !processAlive(record.pid))
        return std::nullopt;
    return record;
}

std::optional<AgentRecord> AgentClient::frontAgent() const {
    const QString front = frontBundleId();
    if (front.isEmpty()) return std::nullopt;
    return agent(front);
}

QList<AgentRecord> AgentClient::agents() const {
    QList<AgentRecord> result;
    const QDir dir(protocol::agentsDir(deviceDir_));
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (auto record = agent(file.chopped(5))) result.append(*record);
    }
    return result;
}

AgentReply AgentClient::request(const AgentRecord& agent, const QJsonObject& request) const {
    const QDeadlineTimer deadline(timeoutMs_);
    auto remaining = [&] { return static_cast<int>(std::max<qint64>(1, deadline.remainingTime())); };

    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(agent.socket);
    if (!socket.waitForConnected(remaining()))
        return failure(
            QStringLiteral("Could not reach the agent of %1: %2.").arg(agent.bundleId, socket.errorString()));
    if (!peerIsAgent(socket, agent.pid))
        return failure(
            QStringLiteral("The socket %1 is not served by the agent of %2.").arg(agent.socket, agent.bundleId));

    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(remaining()))
            return failure(QStringLiteral("The agent of %1 did not take the request.").arg(agent.bundleId));
    }

    const QString op = request.value(QStringLiteral("op")).toString();
    auto silent = [&] {
        return failure(QStringLiteral("The agent of %1 did not answer \"%2\" in time.").arg(agent.bundleId, op));
    };
    while (!socket.canReadLine()) {
        if (socket.bytesAvailable() > protocol::maxHeaderLine)
            return failure(QStringLiteral("The agent of %1 sent an unreadable answer.").arg(agent.bundleId));
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
            return failure(QStringLiteral("The agent of %1 closed the connection.").arg(agent.bundleId));
        if (deadline.hasExpired()) return silent();
        if (!socket.waitForReadyRead(remaining()) && !socket.canReadLine()) {
            if (socket.state() != QLocalSocket::ConnectedState)
                return failure(QStringLiteral("The agent of %1 closed the connection.").arg(agent.bundleId));
            if (deadline.hasExpired()) return silent();
        }
    }

    QJsonParseError parseError{};
    const QJsonDocument header = QJsonDocument::fromJson(socket.readLine().trimmed(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !header.isObject())
        return failure(QStringLiteral("The agent of %1 sent an unreadable answer.").arg(agent.bundleId));
    const QJsonObject head = header.object();
    if (!head.value(QStringLiteral("ok")).toBool()) {
        const QString sentence = head.value(QStringLiteral("error")).toString();
        return failure(sentence.isEmpty() ? QStringLiteral("The agent of %1 refused \"%2\".").arg(agent.bundleId, op)
                                          : sentence);
    }
    const double length = head.value(QStringLiteral("length")).toDouble(-1);
    if (length < 0 || length > 1024.0 * 1024 * 1024 || length != static_cast<double>(static_cast<qint64>(length)))
        return failure(QStringLiteral("The agent of %1 sent an unreadable answer.").arg(agent.bundleId));

    AgentReply reply;
    const auto want = static_cast<qint64>(length);
    reply.payload.reserve(want);
    while (reply.payload.size() < want) {
        reply.payload += socket.read(want - reply.payload.size());
        if (reply.payload.size() >= want) break;
        if (deadline.hasExpired()) return silent();
        if (!socket.waitForReadyRead(remaining()) && socket.bytesAvailable() == 0 &&
            socket.state() != QLocalSocket::ConnectedState)
            return failure(QStringLiteral("The agent of %1 closed the connection mid-answer.").arg(agent.bundleId));
    }
    reply.ok = true;
    return reply;
}

AgentReply AgentClient::requestFront(const QJsonObject& request) const {
    const QString front = frontBundleId();
    if (front.isEmpty() || front == QLatin1String(protocol::springboard))
        return failure(QStringLiteral("No app is in front on this device."));
    const auto record = agent(front);
    if (!record) return failure(QStringLiteral("%1 is in front but its agent is not running.").arg(front));
    return this->request(*record, request);
}

namespace {
QJsonObject op(const char* name) { return QJsonObject{{QStringLiteral("op"), QString::fromLatin1(name)}}; }
}  // namespace

AgentReply AgentClient::ping(const AgentRecord& agent) const { return request(agent, op("ping")); }
AgentReply AgentClient::screenshot(const AgentRecord& agent) const { return request(agent, op("screenshot")); }
AgentReply AgentClient::describe(const AgentRecord& agent) const { return request(agent, op("describe")); }
AgentReply AgentClient::refresh(const AgentRecord& agent) const { return request(agent, op("refresh")); }

AgentReply AgentClient::touch(const AgentRecord& agent, double x, double y, const QString& phase) const {
    QJsonObject r = op("touch");
    r.insert(QStringLiteral("x"), x);
    r.insert(QStringLiteral("y"), y);
    r.insert(QStringLiteral("phase"), phase);
    return request(agent, r);
}

AgentReply AgentClient::swipe(const AgentRecord& agent, double startX, double startY, double endX, double endY,
                              double duration) const {
    QJsonObject r = op("swipe");
    r.insert(QStringLiteral("startX"), startX);
    r.insert(QStringLiteral("startY"), startY);
    r.insert(QStringLiteral("endX"), endX);
    r.insert(QStringLiteral("endY"), endY);
    r.insert(QStringLiteral("duration"), duration);
    return request(agent, r);
}

AgentReply AgentClient::openUrl(const AgentRecord& agent, const QString& url) const {
    QJsonObject r = op("openurl");
    r.insert(QStringLiteral("url"), url);
    return request(agent, r);
}

}  // namespace standin
