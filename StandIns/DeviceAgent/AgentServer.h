#pragma once
// The agent's end of the socket: one line of JSON in, a header line and a
// payload out, for every request of a connection in turn.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace standin {

struct AgentAnswer {
    bool ok = true;
    QString error;
    QByteArray payload;

    static AgentAnswer fail(QString sentence) { return {false, std::move(sentence), {}}; }
    static AgentAnswer with(QByteArray payload) { return {true, {}, std::move(payload)}; }
};

class AgentServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<AgentAnswer(const QJsonObject& request)>;

    AgentServer(Handler handler, QObject* parent = nullptr);
    ~AgentServer() override;

    // Listens in the abstract namespace; false with errorString() when the
    // name is taken or the socket cannot be made.
    bool listen(const QString& name);
    QString errorString() const;

    // The header line for an answer, "\n" included.
    static QByteArray header(const AgentAnswer& answer);

private:
    void accept();
    void serve(QLocalSocket* socket);

    Handler handler_;
    QLocalServer* server_;
};

}  // namespace standin
