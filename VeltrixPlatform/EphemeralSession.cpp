#include "VeltrixPlatform/EphemeralSession.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <future>

namespace veltrix {
namespace {

// Takes no cookies and offers none.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

}  // namespace

EphemeralSession::EphemeralSession(Configuration configuration) : configuration_(std::move(configuration)) {}

EphemeralSession::~EphemeralSession() {
    if (!thread_) return;
    thread_->quit();
    thread_->wait();
}

QNetworkAccessManager* EphemeralSession::manager() {
    std::lock_guard lock(mutex_);
    if (!thread_) {
        thread_ = std::make_unique<QThread>();
        thread_->setObjectName(QStringLiteral("usage events"));
        auto* manager = new QNetworkAccessManager;
        manager->setCookieJar(new NoCookies);
        manager->moveToThread(thread_.get());
        // Deleted on its own thread once the loop has ended.
        QObject::connect(thread_.get(), &QThread::finished, manager, &QObject::deleteLater);
        thread_->start();
        manager_ = manager;
    }
    return manager_;
}

void EphemeralSession::post(const QUrl& url, const QByteArray& body) noexcept {
    try {
        QNetworkAccessManager* network = manager();
        auto ended = std::make_shared<std::promise<void>>();
        std::future<void> done = ended->get_future();
        const auto deadline = configuration_.deadline;
        const QSslConfiguration ssl = configuration_.ssl;
        const bool queued = QMetaObject::invokeMethod(
            network,
            [network, url, body, ended, deadline, ssl] {
                QNetworkRequest request(url);
                request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
                request.setSslConfiguration(ssl);
                request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
                request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
                request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
                QNetworkReply* reply = network->post(request, body);
                auto* timer = new QTimer(reply);
                timer->setSingleShot(true);
                // A coarse timer may fire a little early; the deadline is the promise.
                timer->setTimerType(Qt::PreciseTimer);
                QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
                QObject::connect(reply, &QNetworkReply::finished, reply, [reply, ended] {
                    reply->deleteLater();
                    ended->set_value();
                });
                timer->start(deadline);
            },
            Qt::QueuedConnection);
        if (queued) done.wait();
    } catch (...) {
        // Sending is best effort; the caller never sees a failure.
    }
}

}  // namespace veltrix
