#pragma once
// Localizable texts are looked up under their English wording; "%lld" and "%@"
// stand for an integer and a text filled in at display time. Where a language
// has no entry, the English wording is shown.

#include <QLocale>
#include <QString>
#include <QVariant>

#include <initializer_list>

namespace mossgate {

// The translation of one English key, or the key itself.
QString lookup(const QString& key, const QLocale& locale);
// The looked-up text with its placeholders filled in order: integers for
// "%lld" (written in the locale's digits and grouping), texts for "%@".
QString localized(const QString& key, const QLocale& locale, std::initializer_list<QVariant> args = {});

}  // namespace mossgate
