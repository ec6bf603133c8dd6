/*
 * Holds the one shared `Desktop` and its system implementation. Callers go through `shared()`,
 * which makes a `SystemDesktop` unless another was installed. Revealing files sends an
 * asynchronous D-Bus call, and its error handler opens a folder instead.
 */
#include "VeltrixUI/Support/DesktopSeams.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

namespace veltrix::ui {
namespace {

std::unique_ptr<Desktop>& slot() {
    static std::unique_ptr<Desktop> desktop;
    return desktop;
}

}  // namespace

Desktop& Desktop::shared() {
    // Also applies after `setShared(nullptr)`: the next call makes a new `SystemDesktop`.
    if (!slot()) slot() = std::make_unique<SystemDesktop>();
    return *slot();
}

// Destroys the previous desktop, so a reference obtained from `shared()` earlier must not be kept
// across this call.
void Desktop::setShared(std::unique_ptr<Desktop> desktop) { slot() = std::move(desktop); }

void Desktop::revealAll(const QStringList& paths) {
    for (const QString& path : paths) reveal(path);
}

void Desktop::copyData(std::unique_ptr<QMimeData> data) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // The clipboard takes ownership of the data, hence `release()`.
    clipboard->setMimeData(data.release());
}

void SystemDesktop::copyText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QString SystemDesktop::copiedText() const { return QGuiApplication::clipboard()->text(); }

bool SystemDesktop::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

SystemDesktop::SystemDesktop()
    : SystemDesktop(QDBusConnection::sessionBus(), [](const QUrl& folder) { QDesktopServices::openUrl(folder); }) {}

SystemDesktop::SystemDesktop(const QDBusConnection& bus, OpenFolder openFolder)
    : bus_(bus), openFolder_(std::move(openFolder)) {}

// The base `revealAll` calls `reveal`, so this class must keep its own `revealAll`; without it the
// two would call each other endlessly.
void SystemDesktop::reveal(const QString& path) { revealAll({path}); }

void SystemDesktop::revealAll(const QStringList& paths) {
    if (paths.isEmpty()) return;
    QStringList uris;
    for (const QString& path : paths) uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // The second argument of `ShowItems` is a startup id, left empty here.
    call << uris << QString();
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(paths.front()).absolutePath());
    // Never on the window's thread: a file manager slow to answer held it for the whole timeout.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 2000));
    // The folder and the callback are captured by value and the watcher is its own context, so the
    // answer can arrive after this object is gone. The watcher is freed with `deleteLater` because
    // it is still emitting the signal.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder, open = openFolder_] {
        watcher->deleteLater();
        if (watcher->isError() && open) open(folder);
    });
}

}  // namespace veltrix::ui
