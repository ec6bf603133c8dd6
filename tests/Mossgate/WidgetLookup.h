#pragma once
// Finding the app's elements the way a flow does: by identifier, among the
// widgets on screen.

#include <QWidget>

// The visible widget with this identifier, or null.
inline QWidget* visibleWidget(QWidget* root, const QString& identifier) {
    for (QWidget* w : root->findChildren<QWidget*>(identifier))
        if (w->isVisible()) return w;
    return nullptr;
}
