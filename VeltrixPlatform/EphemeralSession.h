#pragma once
// The session usage events are posted through: HTTPS with the peer's
// certificate verified against `ssl`'s trust, no cookies, no cache, no
// credentials, and one deadline per request. Its network manager lives on a
// thread with an event loop of its own, started on first use, so it serves
// callers on any thread, several at once.

#include <QByteArray>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <memory>
#include <mutex>

class QNetworkAccessManager;
class QThread;

namespace veltrix {

class EphemeralSession {
public:
    struct Configuration {
        // The whole request's, from its start: a transfer time-out restarts while data flows.
        std::chrono::milliseconds deadline{5000};
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    };

    EphemeralSession() : EphemeralSession(Configuration{}) {}
    explicit EphemeralSession(Configuration configuration);
    ~EphemeralSession();
    EphemeralSession(const EphemeralSession&) = delete;
    EphemeralSession& operator=(const EphemeralSession&) = delete;

    const Configuration& configuration() const { return configuration_; }

    // Posts `body` as JSON and blocks until the request has ended: answered,
    // refused, failed or past its deadline. The answer is not read.
    void post(const QUrl& url, const QByteArray& body) noexcept;

private:
    QNetworkAccessManager* manager();

    Configuration configuration_;
    std::mutex mutex_;
    std::unique_ptr<QThread> thread_;
    QNetworkAccessManager* manager_ = nullptr;  // lives on thread_
};

}  // namespace veltrix
