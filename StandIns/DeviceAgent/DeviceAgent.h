#pragma once
// The device agent: a small library that apps built for the stand-in
// simulator link. It stands in for the platform inside the app: it reads the
// device facts and launch arguments the stand-in simulator hands the app,
// applies locale, appearance and text size, and serves the stand-in tools
// (screenshots, the accessibility tree, touches, swipes, links) over a local
// socket.

#include <QLocale>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariant>

class QApplication;
class QWidget;

namespace standin {

class DeviceAgent : public QObject {
    Q_OBJECT
public:
    // Call first thing in main(), before the QApplication exists: chooses the
    // offscreen platform, the device's scale factor and reads the arguments.
    static void prepare(int& argc, char** argv);

    // Call once the QApplication exists. Applies locale, fonts, appearance and
    // text size, and starts serving the stand-in tools.
    static DeviceAgent& start(QApplication& app);
    static DeviceAgent& instance();

    // The app's one top-level window; the agent sizes it to the device's
    // screen in points and renders it for screenshots.
    void setWindow(QWidget* window);
    QWidget* window() const;

    QLocale locale() const;  // from -AppleLanguages / -AppleLocale
    // "-key value" launch arguments, as user defaults.
    QVariant userDefault(const QString& key) const;

    bool isDark() const;
    QString contentSize() const;  // the simulator tool's content-size name, e.g. "large"
    double textScale() const;     // font scale for the content size (1.0 at "large")
    QSize pointSize() const;      // the screen in points
    double scale() const;         // pixels per point
    bool isPad() const;

    // Elements of the platform that Qt has no role for. A marked widget is
    // reported as that element in the accessibility tree: a heading, a
    // navigation bar, a tab bar and its buttons, a toolbar, a sheet, a link.
    enum class Element { Heading, NavBar, TabBar, TabButton, Toolbar, Sheet, Link };
    static void mark(QWidget* widget, Element element);

signals:
    void appearanceChanged(bool dark);
    void contentSizeChanged(const QString& contentSize);
    // A link delivered to the running app, as its text: a QUrl would lower-case the host.
    void linkOpened(const QString& link);

private:
    explicit DeviceAgent(QObject* parent = nullptr);
    ~DeviceAgent() override;
    struct Impl;
    Impl* d;
};

}  // namespace standin
