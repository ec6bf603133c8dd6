#pragma once
// One running application per user: a later launch hands its folders to the
// running one over a local socket in the user's runtime folder, which only
// the user can reach, and then ends.

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace veltrix {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name, QObject* parent = nullptr);

    // <bundle identifier>.instance in the user's runtime folder.
    static QString standardName();

    // True when a running instance took the folders.
    bool handOver(const QStringList& folders, int timeoutMs = 3000) const;
    // Becomes the running instance; false when the socket cannot be made.
    bool listen();

signals:
    // Absolute folder paths; an empty list asks for a window in front.
    void foldersReceived(const QStringList& folders);

private:
    QString name_;
    QLocalServer* server_ = nullptr;
};

}  // namespace veltrix
