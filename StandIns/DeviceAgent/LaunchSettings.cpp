#include "StandIns/DeviceAgent/LaunchSettings.h"

#include <array>
#include <utility>

namespace standin {

namespace {

QString unquote(QString text) {
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"')) text = text.mid(1, text.size() - 2);
    return text;
}

// The body sizes of the twelve text sizes, in points; "large" is the norm.
constexpr std::array<std::pair<const char*, double>, 12> contentSizes{{
    {"extra-small", 14},
    {"small", 15},
    {"medium", 16},
    {"large", 17},
    {"extra-large", 19},
    {"extra-extra-large", 21},
    {"extra-extra-extra-large", 23},
    {"accessibility-medium", 28},
    {"accessibility-large", 33},
    {"accessibility-extra-large", 40},
    {"accessibility-extra-extra-large", 47},
    {"accessibility-extra-extra-extra-large", 53},
}};

}  // namespace

QVariant parseDefaultValue(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!(trimmed.startsWith(u'(') && trimmed.endsWith(u')'))) return text;
    QStringList items;
    const QString body = trimmed.mid(1, trimmed.size() - 2);
    for (const QString& piece : body.split(u',', Qt::SkipEmptyParts)) {
        const QString item = unquote(piece);
        if (!item.isEmpty()) items.append(item);
    }
    return items;
}

LaunchSettings parseLaunchArguments(const QStringList& arguments) {
    LaunchSettings settings;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        const QString& flag = arguments.at(i);
        if (flag.size() < 2 || !flag.startsWith(u'-')) continue;
        // The value is whatever follows, even when it starts with "-".
        settings.defaults.insert(flag.mid(1), parseDefaultValue(arguments.at(i + 1)));
        ++i;
    }
    const QVariant languages = settings.defaults.value(QStringLiteral("AppleLanguages"));
    settings.languages = languages.typeId() == QMetaType::QStringList ? languages.toStringList() : QStringList{};
    if (settings.languages.isEmpty() && languages.typeId() == QMetaType::QString && !languages.toString().isEmpty())
        settings.languages = {languages.toString()};
    settings.localeName = settings.defaults.value(QStringLiteral("AppleLocale")).toString();
    return settings;
}

QLocale LaunchSettings::locale() const {
    QString name = localeName;
    if (name.isEmpty() && !languages.isEmpty()) name = languages.first();
    if (name.isEmpty()) return QLocale(QLocale::English, QLocale::UnitedStates);  // a new device's region
    // QLocale reads both separators, but not a script glued on with "-" and
    // a region with "_" the other way round; one separator is safest.
    name.replace(u'-', u'_');
    return QLocale(name);
}

double textScaleFor(const QString& contentSize) {
    for (const auto& [name, points] : contentSizes) {
        if (contentSize == QLatin1String(name)) return points / 17.0;
    }
    return 1.0;
}

bool isContentSize(const QString& name) {
    for (const auto& entry : contentSizes) {
        if (name == QLatin1String(entry.first)) return true;
    }
    return false;
}

QSize parsePointSize(const QString& text) {
    const QStringList parts = text.split(u'x');
    if (parts.size() != 2) return {};
    bool okW = false;
    bool okH = false;
    const int w = parts[0].toInt(&okW);
    const int h = parts[1].toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0 || w > 10000 || h > 10000) return {};
    return {w, h};
}

}  // namespace standin
