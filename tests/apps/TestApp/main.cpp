// The smallest app the agent's tests drive: a button that changes a label,
// two text fields, a long list and a tab bar, plus labels that show what the
// app learnt from its launch.
#include "StandIns/DeviceAgent/DeviceAgent.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

using standin::DeviceAgent;

int main(int argc, char** argv) {
    // Runs before the QApplication exists, because the application reads its arguments and
    // environment while it is constructed.
    DeviceAgent::prepare(argc, argv);
    QApplication app(argc, argv);
    // Started before any widget is made, since the labels below are filled from the agent's
    // locale, defaults and appearance.
    DeviceAgent& agent = DeviceAgent::start(app);

    // Declared after the application, so it and the widgets its layout gives it are destroyed
    // first.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(16, 60, 16, 0);

    // Widgets appear from top to bottom in the order of these calls, and the object name is the
    // handle for finding one.
    auto label = [&](const char* id, const QString& text) {
        auto* l = new QLabel(text);
        l->setObjectName(QString::fromLatin1(id));
        layout->addWidget(l);
        return l;
    };
    auto* title = label("title", QStringLiteral("Test App"));
    DeviceAgent::mark(title, DeviceAgent::Element::Heading);
    auto* status = label("statusLabel", QStringLiteral("Not tapped"));
    // The number shows the locale's separators as well as its name: "en_US 1,234.5", but "de_DE
    // 1.234,5".
    label("localeLabel", agent.locale().name() + u' ' + agent.locale().toString(1234.5, 'f', 1));
    label("greetingLabel", agent.userDefault(QStringLiteral("greeting")).toString());
    auto* appearance = label("appearanceLabel", agent.isDark() ? QStringLiteral("dark") : QStringLiteral("light"));
    auto* link = label("linkLabel", QStringLiteral("No link"));

    auto* button = new QPushButton(QStringLiteral("Tap me"));
    button->setObjectName(QStringLiteral("tapButton"));
    layout->addWidget(button);
    // Captured by reference below. It lives in main's frame, so it outlasts the event loop, and
    // the first tap reads "Tapped 1".
    int taps = 0;
    QObject::connect(button, &QPushButton::clicked, status,
                     [&taps, status] { status->setText(QStringLiteral("Tapped %1").arg(++taps)); });

    auto* name = new QLineEdit;
    name->setObjectName(QStringLiteral("nameField"));
    name->setPlaceholderText(QStringLiteral("Name"));
    layout->addWidget(name);
    auto* password = new QLineEdit;
    password->setObjectName(QStringLiteral("passwordField"));
    password->setPlaceholderText(QStringLiteral("Password"));
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(password);

    auto* rows = new QListWidget;
    rows->setObjectName(QStringLiteral("rows"));
    rows->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (int i = 1; i <= 40; ++i) rows->addItem(QStringLiteral("Row %1").arg(i));
    // The stretch of 1 gives the list all the height left over.
    layout->addWidget(rows, 1);

    auto* tabLabel = label("tabLabel", QStringLiteral("First"));
    auto* tabs = new QTabBar;
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setExpanding(true);
    tabs->addTab(QStringLiteral("First"));
    tabs->addTab(QStringLiteral("Second"));
    layout->addWidget(tabs);
    // Connected after the tabs are added, so selecting the first tab isn't reported, and the label
    // starts with "First" by hand.
    QObject::connect(tabs, &QTabBar::currentChanged, tabLabel,
                     [tabs, tabLabel](int index) { tabLabel->setText(tabs->tabText(index)); });

    // The label was filled once from isDark(), and this keeps it current afterwards.
    QObject::connect(&agent, &DeviceAgent::appearanceChanged, appearance, [appearance](bool dark) {
        appearance->setText(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    });
    QObject::connect(&agent, &DeviceAgent::linkOpened, link, [link](const QString& text) { link->setText(text); });

    // Handed over once the window is complete; main itself never calls show().
    agent.setWindow(&window);
    return app.exec();
}
