#pragma once
// What an app learns from its launch: "-key value" argument pairs as user
// defaults, the language list and locale among them, and the device facts
// the stand-in simulator puts in the environment.

#include <QLocale>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace standin {

struct LaunchSettings {
    QMap<QString, QVariant> defaults;  // a list value "(a, b)" becomes a QStringList
    QStringList languages;             // -AppleLanguages
    QString localeName;                // -AppleLocale, as given
    QLocale locale() const;            // the locale, else the first language, else en_US
};

// argv without the program name.
LaunchSettings parseLaunchArguments(const QStringList& arguments);

// "(en-US, \"fr\")" -> {"en-US", "fr"}; anything without parentheses is a
// plain string.
QVariant parseDefaultValue(const QString& text);

// Font scale of a content-size name, 1.0 at "large" and for names not known.
double textScaleFor(const QString& contentSize);
bool isContentSize(const QString& name);

// "440x956" -> 440 × 956; an invalid text gives an invalid size.
QSize parsePointSize(const QString& text);

}  // namespace standin
