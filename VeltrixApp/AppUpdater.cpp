#include "VeltrixApp/AppUpdater.h"

#include "VeltrixPlatform/UpdateFeedConfiguration.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QXmlStreamReader>

namespace veltrix {

AppUpdater::AppUpdater(AppBundle bundle, ui::UserDefaults& defaults, Options options, QObject* parent)
    : QObject(parent),
      bundle_(std::move(bundle)),
      defaults_(defaults),
      options_(std::move(options)),
      network_(new QNetworkAccessManager(this)) {
    configured_ = bundle_.text(feedURLKey).has_value() && bundle_.text(publicKeyKey).has_value();
    if (!configured_) return;
    canCheck_ = true;
    automatic_ = defaults_.boolean(automaticKey).value_or(false);
}

AppUpdater::~AppUpdater() = default;

void AppUpdater::setAutomaticallyChecks(bool on) {
    if (!configured_) return;
    defaults_.set(automaticKey, on);
    ui::assign(this, automatic_, on, &AppUpdater::automaticallyChecksChanged);
}

void AppUpdater::finish(UpdateCheckOutcome outcome) {
    ui::assign(this, outcome_, std::optional<UpdateCheckOutcome>(std::move(outcome)), &AppUpdater::outcomeChanged);
    ui::assign(this, canCheck_, configured_, &AppUpdater::canCheckChanged);
}

void AppUpdater::checkForUpdates() {
    if (!canCheck_) return;
    std::optional<UpdateFeedConfiguration> configuration;
    try {
        configuration.emplace(bundle_.text(feedURLKey), bundle_.text(publicKeyKey), bundle_.text("AppUpdateChannel"),
                              bundle_.boolean("AppUpdateAllowInsecureLocalhost").value_or(false));
    } catch (const UpdateConfigurationError& error) {
        finish(UpdateCheckOutcome::unavailable(error.description()));
        return;
    }
    ui::assign(this, canCheck_, false, &AppUpdater::canCheckChanged);
    ui::assign(this, outcome_, std::optional<UpdateCheckOutcome>(UpdateCheckOutcome::checking()),
               &AppUpdater::outcomeChanged);

    QNetworkRequest request(configuration->feedURL);
    request.setSslConfiguration(options_.ssl);
    request.setTransferTimeout(static_cast<int>(options_.timeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    const std::string current = bundle_.text("CFBundleShortVersionString").value_or("0");
    connect(reply, &QNetworkReply::finished, this, [this, reply, current] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError) {
            finish(UpdateCheckOutcome::timedOut());
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            finish(UpdateCheckOutcome::failed(reply->errorString().toStdString()));
            return;
        }
        const auto newest = newestVersion(reply->readAll());
        if (!newest) {
            finish(UpdateCheckOutcome::failed("the update feed lists no version."));
            return;
        }
        finish(isNewer(*newest, current) ? UpdateCheckOutcome::updateAvailable(*newest)
                                         : UpdateCheckOutcome::upToDate());
    });
}

std::optional<std::string> AppUpdater::newestVersion(const QByteArray& feed) {
    QXmlStreamReader xml(feed);
    std::optional<std::string> newest;
    const auto consider = [&newest](const QString& text) {
        const std::string version = text.trimmed().toStdString();
        if (version.empty()) return;
        if (!newest || isNewer(version, *newest)) newest = version;
    };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        for (const QXmlStreamAttribute& attribute : xml.attributes())
            if (attribute.name() == QLatin1String("shortVersionString")) consider(attribute.value().toString());
        if (xml.name() == QLatin1String("shortVersionString")) consider(xml.readElementText());
    }
    if (xml.hasError()) return std::nullopt;
    return newest;
}

bool AppUpdater::isNewer(const std::string& candidate, const std::string& current) {
    const QStringList a = QString::fromStdString(candidate).split('.');
    const QStringList b = QString::fromStdString(current).split('.');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const long long x = i < a.size() ? a[i].toLongLong() : 0;
        const long long y = i < b.size() ? b[i].toLongLong() : 0;
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace veltrix
