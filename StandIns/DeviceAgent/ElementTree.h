#pragma once
// The accessibility tree of an app's window in the describe-ui shape the
// engine reads: Qt's accessible roles mapped to the platform's type words.

#include <QAccessible>
#include <QByteArray>
#include <QJsonArray>
#include <QSizeF>
#include <QString>

class QWidget;

namespace standin {

// The dynamic property that marks a widget as one of the platform's elements
// Qt has no role for (see DeviceAgent::mark), and the one that leaves a
// widget out of the tree.
inline constexpr const char* elementProperty = "standinElement";
inline constexpr const char* hiddenProperty = "standinHidden";

// The type word for a Qt role, before the refinements that need the widget
// itself (password fields, headings, scroll areas, marks).
QString typeWord(QAccessible::Role role);

struct ElementKind {
    QString type;
    QString subrole;  // empty: none
    QString label;    // a fixed label ("Tab Bar"), overriding the accessible name
    bool operator==(const ElementKind&) const = default;
};

// The element an accessible interface stands for.
ElementKind elementKind(QAccessibleInterface* element);

// The whole document: the Application node (pid, display name, the screen
// as its frame) holding the window's visible elements, frames in points
// relative to the window.
QJsonArray describeWindow(QWidget* window, qint64 pid, const QString& appName, QSizeF screen);
QByteArray describeWindowJson(QWidget* window, qint64 pid, const QString& appName, QSizeF screen);

}  // namespace standin
