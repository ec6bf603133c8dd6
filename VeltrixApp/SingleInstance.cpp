#include "VeltrixApp/SingleInstance.h"

#include "VeltrixPlatform/UsageSetup.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QVariant>

namespace veltrix {
namespace {

constexpr char acknowledgement = '\x06';
constexpr qint64 messageLimit = 1 << 20;

}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

QString SingleInstance::standardName() {
    const QString identifier = QString::fromStdString(UsageSetup::shared().defaultsSuite);
    // $XDG_RUNTIME_DIR, else a folder of the user's own that Qt makes with
    // mode 0700 and checks: never a name in a shared folder that another user
    // could take first and so receive the folders.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/" + identifier + ".instance";
}

bool SingleInstance::handOver(const QStringList& folders, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray message;
    for (const QString& folder : folders) message += folder.toUtf8() + '\0';
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // Handed over only once the running instance says so.
    while (socket.bytesAvailable() == 0)
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.read(1) == QByteArray(1, acknowledgement);
}

bool SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // Left behind by an instance that ended without cleaning up: nobody
        // answered the hand-over, so it is safe to take the name.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_)) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                QByteArray buffered = socket->property("buffer").toByteArray() + socket->readAll();
                if (buffered.size() > messageLimit) {
                    socket->abort();
                    return;
                }
                if (!buffered.endsWith('\n')) {
                    socket->setProperty("buffer", buffered);
                    return;
                }
                buffered.chop(1);
                QStringList folders;
                for (const QByteArray& part : buffered.split('\0'))
                    if (!part.isEmpty()) folders << QString::fromUtf8(part);
                socket->write(QByteArray(1, acknowledgement));
                socket->flush();
                emit foldersReceived(folders);
            });
        }
    });
    return true;
}

}  // namespace veltrix
