#include "VeltrixUI/Support/DesktopSeams.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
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
    if (!slot()) slot() = std::make_unique<SystemDesktop>();
    return *slot();
}

void Desktop::setShared(std::unique_ptr<Desktop> desktop) { slot() = std::move(desktop); }

void Desktop::revealAll(const QStringList& paths) {
    for (const QString& path : paths) reveal(path);
}

void Desktop::copyData(std::unique_ptr<QMimeData> data) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(data.release());
}

void SystemDesktop::copyText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QString SystemDesktop::copiedText() const { return QGuiApplication::clipboard()->text(); }

bool SystemDesktop::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

void SystemDesktop::reveal(const QString& path) { revealAll({path}); }

void SystemDesktop::revealAll(const QStringList& paths) {
    if (paths.isEmpty()) return;
    QStringList uris;
    for (const QString& path : paths) uris << QUrl::fromLocalFile(path).toString();
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << uris << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(paths.front()).absolutePath()));
}

}  // namespace veltrix::ui
