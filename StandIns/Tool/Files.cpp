#include "StandIns/Tool/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace standin {

namespace {

QString copyEntry(const QFileInfo& from, const QString& to) {
    if (from.isSymLink()) {
        // The link's own text, so relative links stay relative.
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(from.filePath()).constData(), target, sizeof target);
        QFile::remove(to);
        if (n < 0 || n == sizeof target ||
            ::symlink(QByteArray(target, n).constData(), QFile::encodeName(to).constData()) != 0)
            return QStringLiteral("could not create the link %1").arg(to);
        return {};
    }
    if (from.isDir()) return copyTree(from.filePath(), to);
    if (QFileInfo(to).isDir()) return QStringLiteral("%1 is a folder").arg(to);
    QFile::remove(to);
    if (!QFile::copy(from.filePath(), to)) return QStringLiteral("could not copy %1 to %2").arg(from.filePath(), to);
    QFile::setPermissions(to, from.permissions());
    return {};
}

}  // namespace

QString copyTree(const QString& src, const QString& dst) {
    const QFileInfo source(src);
    if (!source.exists() && !source.isSymLink()) return QStringLiteral("%1: No such file or directory").arg(src);
    if (!source.isDir()) return copyEntry(source, dst);
    const QString from = source.canonicalFilePath() + u'/';
    if ((QFileInfo(dst).absoluteFilePath() + u'/').startsWith(from))
        return QStringLiteral("cannot copy %1 into itself").arg(src);
    if (!QDir().mkpath(dst)) return QStringLiteral("could not create the folder %1").arg(dst);
    const QDir dir(src);
    const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        const QString error = copyEntry(e, dst + u'/' + e.fileName());
        if (!error.isEmpty()) return error;
    }
    QFile::setPermissions(dst, source.permissions());
    return {};
}

}  // namespace standin
