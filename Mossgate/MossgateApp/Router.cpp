/*
 * Turns a link into a change of Navigation. open lets QUrl judge whether the link is valid, takes
 * the host from the raw text through rawHost, and matches it to a screen; for a plant it also
 * reads the last part of the path. No widget is touched, so the caller must sync the window
 * afterwards.
 */
#include "Mossgate/MossgateApp/Router.h"

#include <QUrl>

namespace mossgate {

std::optional<QString> rawHost(const QString& link) {
    const qsizetype colon = link.indexOf(':');
    if (colon <= 0 || link.mid(colon + 1, 2) != QLatin1String("//")) return std::nullopt;
    const qsizetype start = colon + 3;
    qsizetype end = start;
    while (end < link.size() && link[end] != '/' && link[end] != '?' && link[end] != '#') ++end;
    QString authority = link.mid(start, end - start);
    if (qsizetype at = authority.lastIndexOf('@'); at >= 0) authority = authority.mid(at + 1);
    // A bracketed IPv6 address contains colons itself, so it must be handled before the port is
    // cut off: "[::1]:80" gives "[::1]".
    if (authority.startsWith('[')) {
        qsizetype close = authority.indexOf(']');
        return close < 0 ? authority : authority.left(close + 1);
    }
    if (qsizetype port = authority.indexOf(':'); port >= 0) authority = authority.left(port);
    if (authority.isEmpty()) return std::nullopt;
    return authority;
}

namespace {

// Trailing slashes are dropped first, so "/fig/" and "/fig" both give "fig". A bare "/" gives an
// empty string.
QString lastPathComponent(const QUrl& url) {
    QString path = url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    return path.section('/', -1);
}

}  // namespace

void open(const QString& link, Navigation& navigation) {
    const QUrl url(link, QUrl::StrictMode);
    if (link.isEmpty() || !url.isValid()) return;
    const std::optional<QString> host = rawHost(link);
    if (!host) return;
    if (*host == QLatin1String("today")) {
        navigation.tab = Tab::today;
    } else if (*host == QLatin1String("garden")) {
        navigation.gardenPath.clear();
        navigation.tab = Tab::garden;
    } else if (*host == QLatin1String("plant")) {
        navigation.gardenPath.clear();
        // An unknown plant leaves the path empty, and the link then opens the garden's root.
        if (auto plant = Garden::plant(lastPathComponent(url))) navigation.gardenPath.push_back(*plant);
        navigation.tab = Tab::garden;
    } else if (*host == QLatin1String("schedule")) {
        navigation.tab = Tab::schedule;
    } else if (*host == QLatin1String("journal")) {
        navigation.journalPath.clear();
        navigation.tab = Tab::journal;
    } else if (*host == QLatin1String("shop")) {
        navigation.tab = Tab::shop;
    }
}

}  // namespace mossgate
