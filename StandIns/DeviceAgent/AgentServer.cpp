#include "StandIns/DeviceAgent/AgentServer.h"

#include "StandIns/DeviceAgent/AgentProtocol.h"

#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QScopeGuard>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace standin {

namespace {

// An abstract socket has no file permissions; only this user's processes
// may drive the app.
bool peerIsThisUser(QLocalSocket* socket) {
    ucred cred{};
    socklen_t len = sizeof cred;
    const int fd = static_cast<int>(socket->socketDescriptor());
    return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

}  // namespace

AgentServer::AgentServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    connect(server_, &QLocalServer::newConnection, this, &AgentServer::accept);
}

AgentServer::~AgentServer() = default;

bool AgentServer::listen(const QString& name) { return server_->listen(name); }

QString AgentServer::errorString() const { return server_->errorString(); }

QByteArray AgentServer::header(const AgentAnswer& answer) {
    QJsonObject head;
    if (answer.ok) {
        head.insert(QStringLiteral("ok"), true);
        head.insert(QStringLiteral("length"), static_cast<qint64>(answer.payload.size()));
    } else {
        head.insert(QStringLiteral("ok"), false);
        head.insert(QStringLiteral("error"), answer.error);
    }
    return QJsonDocument(head).toJson(QJsonDocument::Compact) + '\n';
}

void AgentServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->disconnectFromServer();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        if (socket->bytesAvailable() > 0) serve(socket);
    }
}

void AgentServer::serve(QLocalSocket* socket) {
    // An app's slot may spin a nested event loop (a modal dialog); the next
    // request of this connection waits until the answer before it is out.
    if (socket->property("busy").toBool()) return;
    const QPointer<QLocalSocket> alive(socket);
    socket->setProperty("busy", true);
    const auto done = qScopeGuard([alive] {
        if (alive) alive->setProperty("busy", false);
    });
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(protocol::maxRequestLine + 1);
        AgentAnswer answer;
        if (!line.endsWith('\n')) {
            socket->write(header(AgentAnswer::fail(QStringLiteral("The request is longer than the agent accepts."))));
            socket->disconnectFromServer();
            return;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            answer = AgentAnswer::fail(QStringLiteral("The request is not a JSON object."));
        else
            answer = handler_(doc.object());
        if (!alive) return;
        socket->write(header(answer));
        if (answer.ok) socket->write(answer.payload);
        // The handler may run a nested event loop; the peer can be gone.
        if (socket->state() != QLocalSocket::ConnectedState) return;
    }
    if (socket->bytesAvailable() > protocol::maxRequestLine) {
        socket->write(header(AgentAnswer::fail(QStringLiteral("The request is longer than the agent accepts."))));
        socket->disconnectFromServer();
    }
}

}  // namespace standin
