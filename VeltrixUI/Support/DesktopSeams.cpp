#include "VeltrixUI/Support/DesktopSeams.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>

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

void SystemDesktop::copyText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

QString SystemDesktop::copiedText() const { return QGuiApplication::clipboard()->text(); }

bool SystemDesktop::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

void SystemDesktop::reveal(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace veltrix::ui
