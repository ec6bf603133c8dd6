#pragma once
// The desktop services the windows reach: the clipboard, the web browser and
// the file manager. One interface, so tests see what would have happened.

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QMimeData;

namespace veltrix::ui {

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual void copyText(const QString& text) = 0;
    virtual QString copiedText() const = 0;
    virtual bool openUrl(const QUrl& url) = 0;
    // Shows the file selected in the file manager, else opens its folder.
    virtual void reveal(const QString& path) = 0;
    // All of them selected in one file manager window where it can; by default one by one.
    virtual void revealAll(const QStringList& paths);
    // Replaces the clipboard's contents; by default the system clipboard's.
    virtual void copyData(std::unique_ptr<QMimeData> data);

    static Desktop& shared();
    static void setShared(std::unique_ptr<Desktop> desktop);
};

// The real clipboard, QDesktopServices and org.freedesktop.FileManager1.
// The file manager is asked without waiting for its answer; only an error
// answer, or none within 2 s, opens the first file's folder instead.
class SystemDesktop : public Desktop {
public:
    using OpenFolder = std::function<void(const QUrl& folder)>;
    // Over the session bus, opening folders with QDesktopServices.
    SystemDesktop();
    SystemDesktop(const QDBusConnection& bus, OpenFolder openFolder);

    void copyText(const QString& text) override;
    QString copiedText() const override;
    bool openUrl(const QUrl& url) override;
    void reveal(const QString& path) override;
    void revealAll(const QStringList& paths) override;

private:
    QDBusConnection bus_;
    OpenFolder openFolder_;
};

}  // namespace veltrix::ui
