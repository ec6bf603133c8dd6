/*
 * Stands in for Desktop in tests and records calls in public members: text, paths and image bytes
 * show the latest call, while opened URLs and the copy count add up.
 */
#pragma once
// A desktop that keeps what would have reached the clipboard and the file
// manager.

#include "VeltrixUI/Support/DesktopSeams.h"

#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace veltrix::ui::testing {

class SeenDesktop : public Desktop {
public:
    QString text;
    QStringList urls;
    QByteArray png;
    // Counts copyData() calls only; copyText() leaves it alone.
    int copies = 0;
    QStringList revealed;
    QList<QUrl> opened;
    void copyText(const QString& copied) override { text = copied; }
    QString copiedText() const override { return text; }
    bool openUrl(const QUrl& url) override {
        opened << url;
        return true;
    }
    void reveal(const QString& path) override { revealed = {path}; }
    void revealAll(const QStringList& paths) override { revealed = paths; }
    void copyData(std::unique_ptr<QMimeData> data) override {
        ++copies;
        urls.clear();
        // A URL that is not a local file becomes an empty string here.
        for (const QUrl& url : data->urls()) urls << url.toLocalFile();
        png = data->data("image/png");
    }
};

}  // namespace veltrix::ui::testing
