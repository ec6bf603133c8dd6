/*
 * Turns a live Qt window into a JSON accessibility tree with an application node at the top.
 * describeWindow flushes pending layouts, fixes the window's global origin and hands the root's
 * children to appendNodes, which recurses through the QAccessible interfaces. For each element,
 * elementKind chooses the type, subrole and fixed label: a mark set as a widget property wins,
 * otherwise the Qt role decides. Hidden or empty elements drop out with their subtrees, and
 * unnamed layout containers are replaced by their children. The widgets themselves are only read,
 * and the only state kept between calls is constant tables.
 */
#include "StandIns/DeviceAgent/ElementTree.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollBar>
#include <QWidget>

#include <array>
#include <cmath>
#include <utility>

namespace standin {

namespace {

// Searched from the top by typeWord. The count must equal the number of entries: a larger one
// would leave zeroed pairs at the end, which match NoRole and give an empty type instead of
// "Other".
constexpr std::array<std::pair<QAccessible::Role, const char*>, 33> roleWords{{
    {QAccessible::Button, "Button"},
    {QAccessible::ButtonMenu, "Button"},
    {QAccessible::ButtonDropDown, "Button"},
    {QAccessible::ButtonDropGrid, "Button"},
    {QAccessible::CheckBox, "Switch"},
    {QAccessible::RadioButton, "RadioButton"},
    {QAccessible::ComboBox, "PopUpButton"},
    {QAccessible::StaticText, "StaticText"},
    {QAccessible::Heading, "Heading"},
    {QAccessible::Graphic, "Image"},
    {QAccessible::EditableText, "TextField"},
    {QAccessible::Cell, "Cell"},
    {QAccessible::ListItem, "Cell"},
    {QAccessible::TreeItem, "Cell"},
    {QAccessible::Row, "Cell"},
    {QAccessible::List, "CollectionView"},
    {QAccessible::Table, "Table"},
    {QAccessible::Tree, "Outline"},
    {QAccessible::PageTabList, "Group"},
    {QAccessible::PageTab, "Button"},
    {QAccessible::ToolBar, "Group"},
    {QAccessible::Grouping, "Group"},
    {QAccessible::ScrollBar, "Slider"},
    {QAccessible::Slider, "Slider"},
    {QAccessible::Dial, "Slider"},
    {QAccessible::SpinBox, "Stepper"},
    {QAccessible::ProgressBar, "ProgressIndicator"},
    {QAccessible::Link, "Link"},
    {QAccessible::Dialog, "Sheet"},
    {QAccessible::AlertMessage, "Alert"},
    {QAccessible::MenuItem, "MenuItem"},
    {QAccessible::Window, "Window"},
    {QAccessible::Application, "Application"},
}};

struct Mark {
    const char* name;
    ElementKind kind;
};

// Built on first use, so no QString is constructed while the program loads. The names are matched
// exactly, including case, against the text in the widget's elementProperty.
const std::array<Mark, 7>& marks() {
    static const std::array<Mark, 7> table{{
        {"heading", {QStringLiteral("Heading"), {}, {}}},
        {"navBar", {QStringLiteral("Group"), {}, QStringLiteral("Nav bar")}},
        {"tabBar", {QStringLiteral("Group"), {}, QStringLiteral("Tab Bar")}},
        {"tabButton", {QStringLiteral("Button"), QStringLiteral("AXTabButton"), {}}},
        {"toolbar", {QStringLiteral("Group"), {}, QStringLiteral("Toolbar")}},
        {"sheet", {QStringLiteral("Sheet"), {}, {}}},
        {"link", {QStringLiteral("Link"), {}, {}}},
    }};
    return table;
}

// Null for elements that have no widget behind them, such as the items of an item view. Callers
// pass the result to qobject_cast, which accepts null, or test it first.
QWidget* widgetOf(QAccessibleInterface* element) {
    QObject* object = element->object();
    return object && object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
}

// Qt names its own helper widgets "qt_..."; those are no identifiers.
QString identifierOf(QAccessibleInterface* element) {
    QObject* object = element->object();
    if (!object) return {};
    const QString name = object->objectName();
    return name.startsWith(QLatin1String("qt_")) ? QString() : name;
}

// A QLabel reports itself as static text, so an accessible description of "heading", in any case,
// is what promotes it. A null widget gives false.
bool isHeadingLabel(QWidget* widget) {
    return qobject_cast<QLabel*>(widget) &&
           widget->accessibleDescription().compare(QLatin1String("heading"), Qt::CaseInsensitive) == 0;
}

// Plain container widgets are layout, not elements: their children stand in
// their place unless the app named them.
bool isBareContainer(QAccessibleInterface* element, const ElementKind& kind) {
    // None of the marks has the type "Other", so a marked widget keeps its node even when it has
    // no name.
    if (kind.type != QLatin1String("Other")) return false;
    return identifierOf(element).isEmpty() && element->text(QAccessible::Name).isEmpty();
}

QString scrollBarLabel(QScrollBar* bar) {
    const int page = std::max(1, bar->pageStep());
    // The scroll range leaves out the page already in view, so one page is added to get the full
    // content length. With a range of 0 to 250 and a page step of 100, the span is 350 and 3.5
    // rounds up to 4 pages. Page steps below 1 count as 1, which keeps the division valid.
    const int span = bar->maximum() - bar->minimum() + page;
    const int pages = std::max(1, static_cast<int>(std::ceil(static_cast<double>(span) / page)));
    const QString direction =
        bar->orientation() == Qt::Vertical ? QStringLiteral("Vertical") : QStringLiteral("Horizontal");
    return QStringLiteral("%1 scroll bar, %2 %3")
        .arg(direction)
        .arg(pages)
        .arg(pages == 1 ? QStringLiteral("page") : QStringLiteral("pages"));
}

QString scrollBarValue(QScrollBar* bar) {
    const int range = bar->maximum() - bar->minimum();
    // The position within the range: value 100 in 0 to 250 gives "40%". A bar with nothing to
    // scroll has range 0 and reports "0%" instead of dividing by zero.
    const int percent = range > 0 ? qRound(100.0 * (bar->value() - bar->minimum()) / range) : 0;
    return QStringLiteral("%1%").arg(percent);
}

// An empty string becomes JSON null, so the key stays in the node and readers find the same keys
// everywhere.
QJsonValue text(const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); }

QJsonObject frameObject(const QRectF& r) {
    return QJsonObject{{QStringLiteral("x"), r.x()},
                       {QStringLiteral("y"), r.y()},
                       {QStringLiteral("width"), r.width()},
                       {QStringLiteral("height"), r.height()}};
}

void appendNodes(QAccessibleInterface* element, const QPoint& origin, QJsonArray& out, int depth) {
    // A cycle or an absurdly deep tree is a broken accessibility plugin, not a screen.
    if (!element || !element->isValid() || depth > 200) return;
    QWidget* widget = widgetOf(element);
    if (widget && widget->property(hiddenProperty).toBool()) return;
    const QRect rect = element->rect();
    // The return comes before the children are visited, so a zero-sized parent also hides children
    // that have a size of their own.
    if (element->state().invisible || rect.width() <= 0 || rect.height() <= 0) return;

    const ElementKind kind = elementKind(element);
    QJsonArray children;
    // Children are collected before the element's own fate is known, because a bare container
    // passes them up to its parent's list in the same order. Nested bare containers therefore
    // collapse completely.
    for (int i = 0; i < element->childCount(); ++i) appendNodes(element->child(i), origin, children, depth + 1);
    if (isBareContainer(element, kind)) {
        for (const QJsonValue& child : children) out.append(child);
        return;
    }

    QString label = kind.label;
    QString value = element->text(QAccessible::Value);
    // The fixed label of a kind wins over the name the app gave; a marked navigation bar always
    // reads "Nav bar".
    if (label.isEmpty()) label = element->text(QAccessible::Name);
    const QAccessible::Role role = element->role();
    if (role == QAccessible::EditableText && label.isEmpty())
        label = element->text(QAccessible::Description);  // the placeholder
    if (role == QAccessible::CheckBox) value = element->state().checked ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* bar = qobject_cast<QScrollBar*>(widget)) {
        label = scrollBarLabel(bar);
        value = scrollBarValue(bar);
    }

    QJsonObject node;
    node.insert(QStringLiteral("type"), kind.type);
    node.insert(QStringLiteral("AXLabel"), text(label));
    node.insert(QStringLiteral("AXValue"), text(value));
    node.insert(QStringLiteral("AXUniqueId"), text(identifierOf(element)));
    node.insert(QStringLiteral("subrole"), text(kind.subrole));
    // Qt gives the rectangle in global coordinates; subtracting the origin makes it relative to
    // the window. With the window at (40, 60), an element at (56, 160) is reported at (16, 100).
    node.insert(QStringLiteral("frame"), frameObject(QRectF(rect.translated(-origin))));
    node.insert(QStringLiteral("children"), children);
    out.append(node);
}

}  // namespace

QString typeWord(QAccessible::Role role) {
    for (const auto& [r, word] : roleWords) {
        if (r == role) return QString::fromLatin1(word);
    }
    // isBareContainer depends on this fallback word to recognise layout widgets, so the two must
    // change together.
    return QStringLiteral("Other");
}

ElementKind elementKind(QAccessibleInterface* element) {
    QWidget* widget = widgetOf(element);
    if (widget) {
        const QByteArray mark = widget->property(elementProperty).toByteArray();
        if (!mark.isEmpty()) {
            for (const Mark& m : marks()) {
                // A mark that matches no table entry falls through to the role below.
                if (mark == m.name) return m.kind;
            }
        }
    }
    const QAccessible::Role role = element->role();
    ElementKind kind{typeWord(role), {}, {}};
    switch (role) {
    case QAccessible::EditableText:
        // Tested before multiLine, so a field with both states is reported as secure.
        if (element->state().passwordEdit)
            kind = {QStringLiteral("SecureTextField"), QStringLiteral("AXSecureTextField"), {}};
        else if (element->state().multiLine)
            kind.type = QStringLiteral("TextView");
        break;
    case QAccessible::StaticText:
        if (isHeadingLabel(widget)) kind.type = QStringLiteral("Heading");
        break;
    // The same type and label as the "tabBar" mark, so a real Qt tab bar and a marked widget look
    // alike to readers of the tree.
    case QAccessible::PageTabList: kind.label = QStringLiteral("Tab Bar"); break;
    case QAccessible::PageTab: kind.subrole = QStringLiteral("AXTabButton"); break;
    case QAccessible::ToolBar: kind.label = QStringLiteral("Toolbar"); break;
    // Having a type other than "Other" also keeps an unnamed scroll area in the tree, where
    // isBareContainer would otherwise dissolve it.
    default:
        // Qt reports a plain scroll area as a client pane; item views have
        // roles of their own.
        if (kind.type == QLatin1String("Other") && qobject_cast<QAbstractScrollArea*>(widget) &&
            !qobject_cast<QAbstractItemView*>(widget))
            kind.type = QStringLiteral("ScrollArea");
        break;
    }
    return kind;
}

// The window itself gets no node: its children hang directly under the application. A null window,
// or one without an accessibility interface, gives an application node with no children.
QJsonArray describeWindow(QWidget* window, qint64 pid, const QString& appName, QSizeF screen) {
    QJsonArray children;
    if (window) {
        // Pending layouts would report the frames of the screen before.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        if (root) {
            for (int i = 0; i < root->childCount(); ++i) appendNodes(root->child(i), origin, children, 1);
        }
    }
    QJsonObject app;
    app.insert(QStringLiteral("type"), QStringLiteral("Application"));
    app.insert(QStringLiteral("pid"), pid);
    app.insert(QStringLiteral("AXLabel"), text(appName));
    app.insert(QStringLiteral("AXValue"), QJsonValue());
    app.insert(QStringLiteral("AXUniqueId"), QJsonValue());
    app.insert(QStringLiteral("subrole"), QJsonValue());
    // The frame comes from the screen size passed in, not from the window, so it is valid even
    // without a window.
    app.insert(QStringLiteral("frame"), frameObject(QRectF(QPointF(0, 0), screen)));
    app.insert(QStringLiteral("children"), children);
    return QJsonArray{app};
}

QByteArray describeWindowJson(QWidget* window, qint64 pid, const QString& appName, QSizeF screen) {
    return QJsonDocument(describeWindow(window, pid, appName, screen)).toJson(QJsonDocument::Compact);
}

}  // namespace standin
