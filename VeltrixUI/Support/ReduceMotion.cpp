/*
 * Turns the desktop portal's animation settings into one flag. Following a bus subscribes to
 * setting changes and then sends two asynchronous reads; answers and change signals both end in
 * take, which records what each setting says and recomputes the flag. A setting that has been
 * signalled no longer accepts a read's answer, since that answer may be older. The changed signal
 * is emitted only when the flag flips.
 */
#include "VeltrixUI/Support/ReduceMotion.h"

#include "VeltrixUI/Support/DevelopmentHooks.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>
#include <array>
#include <utility>

namespace veltrix::ui {
namespace {

constexpr const char* gnomeGroup = "org.gnome.desktop.interface";
constexpr const char* gnomeKey = "enable-animations";
constexpr const char* kdeGroup = "org.kde.kdeglobals.KDE";
constexpr const char* kdeKey = "AnimationDurationFactor";

QString idOf(const QString& group, const QString& key) { return group + ' ' + key; }

bool isMotionSetting(const QString& group, const QString& key) {
    return (group == gnomeGroup && key == gnomeKey) || (group == kdeGroup && key == kdeKey);
}

// The older Read answers its value inside one more variant.
QVariant unwrapped(QVariant value) {
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value;
}

}  // namespace

ReduceMotion::ReduceMotion(QObject* parent) : QObject(parent) {}

ReduceMotion& ReduceMotion::shared() {
    // Never deleted, so no destructor runs while the process tears down its statics.
    static ReduceMotion* motion = new ReduceMotion;
    return *motion;
}

bool ReduceMotion::isOn() { return DevelopmentHooks::reducesMotion() || shared().desktopReduces(); }

std::optional<bool> ReduceMotion::reducesBy(const QString& group, const QString& key, const QVariant& value) {
    const QVariant plain = unwrapped(value);
    if (group == gnomeGroup && key == gnomeKey) {
        // Only a real boolean counts; the text "false" gives none.
        if (plain.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
        return !plain.toBool();
    }
    if (group == kdeGroup && key == kdeKey) {
        // KDE's portal gives its settings as text.
        bool isNumber = false;
        const double factor = plain.toDouble(&isNumber);
        // QVariant would convert a boolean to 0 or 1, so booleans are ruled out by type. The text
        // "0" reduces motion, "0.5" does not, and text that is no number gives none.
        if (!isNumber || plain.metaType() == QMetaType::fromType<bool>()) return std::nullopt;
        return factor <= 0;
    }
    return std::nullopt;
}

void ReduceMotion::follow(const QDBusConnection& bus) {
    if (!bus.isConnected()) return;
    // The slot's value type must be known by name before the bus can connect to it.
    qRegisterMetaType<QDBusVariant>();
    // Followed first, so a change while the reads are on their way is not missed.
    QDBusConnection(bus).connect(portalService, portalPath, settingsInterface, "SettingChanged", this,
                                 SLOT(settingChanged(QString, QString, QDBusVariant)));
    for (const auto& [group, key] : std::array{std::pair{gnomeGroup, gnomeKey}, std::pair{kdeGroup, kdeKey}})
        read(bus, group, key, false);
}

// Sends one read and returns at once; the answer is handled when the watcher finishes. With
// `older` false, an unknown-method error leads to a second call with `older` true, and that call
// cannot retry again.
void ReduceMotion::read(QDBusConnection bus, const QString& group, const QString& key, bool older) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, older ? "Read" : "ReadOne");
    call << group << key;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    ++reading_;
    const auto answered = [this, bus, group, key, older](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *done;
        // A portal older than ReadOne still answers Read; any other error
        // (no portal, no such setting) is no word.
        if (reply.isError() && !older && reply.error().type() == QDBusError::UnknownMethod)
            read(bus, group, key, true);
        else if (!reply.isError() && !told_.contains(idOf(group, key)))
            take(group, key, reply.value().variant());
        // Lowered only after a retry has raised it: one read goes from 1 to 2 and back to 1, so
        // isReading stays true until the retry is answered.
        --reading_;
    };
    // With this object as the context, the handler does not run once the object is destroyed.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, answered);
}

void ReduceMotion::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (!isMotionSetting(group, key)) return;
    // Marked even when the value turns out to be unusable, so a late read answer cannot replace
    // what the signal said.
    told_.insert(idOf(group, key));
    take(group, key, value.variant());
}

// Replaces what one setting says, or forgets it when the value says nothing about motion, so that
// an outdated word does not linger.
void ReduceMotion::take(const QString& group, const QString& key, const QVariant& value) {
    if (const auto reduces = reducesBy(group, key, value))
        said_[idOf(group, key)] = *reduces;
    else
        said_.erase(idOf(group, key));
    // One setting asking for stillness is enough, whatever the other says; with no entries the
    // result is false.
    const bool reduces = std::ranges::any_of(said_, [](const auto& entry) { return entry.second; });
    // The flag is stored before the signal goes out, so a listener that calls desktopReduces reads
    // the new value.
    if (std::exchange(desktop_, reduces) != reduces) emit changed();
}

}  // namespace veltrix::ui
