#pragma once
// The application's update check. Only a build that names a feed and a public
// key checks at all; a check validates that configuration, reads the feed
// over verified HTTPS within the time-out and reports what it found. It never
// downloads or runs anything.

#include "VeltrixPlatform/AppBundle.h"
#include "VeltrixPlatform/UpdateCheckOutcome.h"

#include <QObject>
#include <QSslConfiguration>

#include <chrono>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace veltrix::ui {
class UserDefaults;
}

namespace veltrix {

class AppUpdater : public QObject {
    Q_OBJECT
public:
    static constexpr const char* automaticKey = "AutomaticallyCheckForUpdates";

    struct Options {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        std::chrono::milliseconds timeout{static_cast<int>(UpdateCheckOutcome::timeoutSeconds * 1000)};
    };

    AppUpdater(AppBundle bundle, ui::UserDefaults& defaults, Options options, QObject* parent = nullptr);
    AppUpdater(AppBundle bundle, ui::UserDefaults& defaults, QObject* parent = nullptr)
        : AppUpdater(std::move(bundle), defaults, Options{}, parent) {}
    ~AppUpdater() override;

    bool isConfigured() const { return configured_; }
    bool canCheck() const { return canCheck_; }
    bool automaticallyChecks() const { return automatic_; }
    void setAutomaticallyChecks(bool on);
    const std::optional<UpdateCheckOutcome>& outcome() const { return outcome_; }

    // A user-initiated check; nothing while one runs or the build has no feed.
    void checkForUpdates();

    // The newest version a feed lists; nothing when it names none.
    static std::optional<std::string> newestVersion(const QByteArray& feed);
    // Dot-separated numbers compared as numbers.
    static bool isNewer(const std::string& candidate, const std::string& current);

signals:
    void canCheckChanged();
    void automaticallyChecksChanged();
    void outcomeChanged();

private:
    void finish(UpdateCheckOutcome outcome);

    AppBundle bundle_;
    ui::UserDefaults& defaults_;
    Options options_;
    QNetworkAccessManager* network_;
    bool configured_ = false;
    bool canCheck_ = false;
    bool automatic_ = false;
    std::optional<UpdateCheckOutcome> outcome_;
};

}  // namespace veltrix
